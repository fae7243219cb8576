// TfrmNavigator: a borderless pop-up with a thumbnail of the whole image and a red frame
// around the preview section. Dragging in it moves the section (posting 0x805D on every
// step, 0x805E on release); it hides as soon as it loses activation.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"
#include "ui/form.h"
#include "ui/rect.h"
#include "ui/widgets.h"

namespace corvex::ui {

class TfrmNavigator : public Form {
  public:
    explicit TfrmNavigator(Form* owner);

    // Draws the thumbnail and the section frame into imgNavigator.
    void UpdateNaviBitmap();

    Image imgNavigator{this, "imgNavigator"};

    image::Bitmap24 FNaviBMP;
    std::int32_t FMx = 0;
    std::int32_t FMy = 0;
    Rect FImageSection;  // image coordinates, kept equal to the preview's section
    std::int32_t OriginalWidth = 0;
    std::int32_t OriginalHeight = 0;
    std::int32_t PreviewWidth = image::kPreviewSize;
    std::int32_t PreviewHeight = image::kPreviewSize;
    const image::Bitmap24* DisplayBitmap = nullptr;  // not owned
    std::int32_t DesiredTop = 0;  // screen position of the preview image's bottom-left corner
    std::int32_t DesiredLeft = 0;

  private:
    void FormShow();
    void MouseDown(const MouseArgs& args);
    void MouseMove(const MouseArgs& args);
    // OriginalWidth / thumbnail width (and height), 64-bit floats.
    double ScaleX() const;
    double ScaleY() const;
};

}  // namespace corvex::ui
