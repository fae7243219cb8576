// The dialogs' rectangle is the image rectangle (image/rect.h).
#pragma once

#include "image/rect.h"

namespace corvex::ui {

using image::Rect;

}  // namespace corvex::ui
