// Message numbers the dialog framework itself posts and handles. The plug-ins' workers
// use their own numbers in the same range (0x8000 and up).
#pragma once

#include <cstdint>

namespace corvex::ui {

// Posted by each dialog to itself at the end of its FormShow: place the preview window at
// the dialog's right side and draw it (PlacePreviewWindow).
inline constexpr std::uint32_t kMsgPlacePreview = 0x805C;
// Posted by the navigator on every drag step: the preview takes the navigator's section.
inline constexpr std::uint32_t kMsgNavigatorSection = 0x805D;
// Posted by the preview and the navigator when the mouse is released: the section changed.
inline constexpr std::uint32_t kMsgSectionChanged = 0x805E;

// Posted by a job thread whose job threw without having been asked to stop (TJobThread): the
// dialog ends the thread, shows its plug-in's message and returns to idle.
inline constexpr std::uint32_t kMsgJobFailed = 0x805F;

}  // namespace corvex::ui
