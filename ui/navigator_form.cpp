/*
 * Shows a thumbnail of the image with a red frame marking the preview section, and lets a
 * left-button drag move that section in image coordinates. FormShow builds the thumbnail, sizes
 * the form around it and places it; UpdateNaviBitmap redraws the frame from FImageSection.
 * MouseDown records the press in image coordinates, and MouseMove shifts the section by each
 * step's difference and posts 0x805D. Drawing and dragging read OriginalWidth, OriginalHeight,
 * PreviewWidth, PreviewHeight and FImageSection, which the form never sets except for the drag
 * moving FImageSection.
 */
#include "ui/navigator_form.h"

#include <algorithm>
#include <cmath>

#include "ui/bitmap_draw.h"
#include "ui/message_numbers.h"
#include "ui/thumbnail.h"
#include "ui/section_clamp.h"

namespace corvex::ui {
namespace {

constexpr std::uint32_t kGrey = 0x808080;

// Nearest, halves to even, kept within the 32-bit range.
std::int32_t RoundEven(double value) {
    // nearbyint in the default rounding mode sends halves to even (2.5 gives 2, 3.5 gives 4);
    // clamping first keeps the conversion to int32 defined for huge values.
    return static_cast<std::int32_t>(
        std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

}  // namespace

TfrmNavigator::TfrmNavigator(Form* owner) : Form(owner, "frmNavigator") {
    SetStyle(FormStyle::kPopup);
    SetColour(kGrey);
    SetClientSize(204, 124);
    OnShow = [this](Form&) { FormShow(); };
    // Any click outside the pop-up deactivates it and so closes it.
    OnDeactivate = [this](Form&) { Hide(); };
    imgNavigator.OnMouseDown = [this](Widget&, const MouseArgs& args) { MouseDown(args); };
    imgNavigator.OnMouseMove = [this](Widget&, const MouseArgs& args) { MouseMove(args); };
    imgNavigator.OnMouseUp = [](Widget&, const MouseArgs&) {
        PostToAllForms(kMsgSectionChanged, 0, 0);
    };
}

double TfrmNavigator::ScaleX() const {
    return static_cast<double>(OriginalWidth) / FNaviBMP.Width();
}

double TfrmNavigator::ScaleY() const {
    return static_cast<double>(OriginalHeight) / FNaviBMP.Height();
}

void TfrmNavigator::FormShow() {
    FNaviBMP = DisplayBitmap != nullptr ? MakeThumbnail(*DisplayBitmap, 200, 120, kWhite)
                                        : MakeThumbnail(image::Bitmap24(), 200, 120, kWhite);
    const std::int32_t width = FNaviBMP.Width();
    const std::int32_t height = FNaviBMP.Height();
    SetClientSize(width + 4, height + 4);
    imgNavigator.SetBounds(ClientWidth() / 2 - width / 2, ClientHeight() / 2 - height / 2, width,
                           height);
    // The form's bottom edge lies on DesiredTop and its left edge on DesiredLeft.
    SetBounds(DesiredLeft, DesiredTop - Height(), Width(), Height());
    UpdateNaviBitmap();
}

void TfrmNavigator::UpdateNaviBitmap() {
    if (FNaviBMP.Empty()) return;
    image::Bitmap24 picture = FNaviBMP;
    if (OriginalWidth <= 0 || OriginalHeight <= 0) {
        imgNavigator.SetPicture(std::move(picture));  // no image, no section to frame
        return;
    }
    const std::int32_t tw = FNaviBMP.Width();
    const std::int32_t th = FNaviBMP.Height();
    const std::int32_t x0 = RoundEven(FImageSection.Left / ScaleX());
    const std::int32_t y0 = RoundEven(FImageSection.Top / ScaleY());
    // With a 2000-pixel-wide image on a 200-pixel thumbnail (ScaleX 10), section Left 500 and
    // preview width 400, x0 is 50 and x1 is min(50 + 40 + 1, 200) = 91; the min keeps the frame
    // inside the thumbnail.
    const std::int32_t x1 = std::min(x0 + RoundEven(PreviewWidth / ScaleX()) + 1, tw);
    const std::int32_t y1 = std::min(y0 + RoundEven(PreviewHeight / ScaleY()) + 1, th);
    FrameRect(picture, {x0, y0, x1, y1}, kRed);
    imgNavigator.SetPicture(std::move(picture));
}

void TfrmNavigator::MouseDown(const MouseArgs& args) {
    if (FNaviBMP.Empty() || OriginalWidth <= 0 || OriginalHeight <= 0) return;
    // A thumbnail point is mapped to image pixels and truncated: x 37 at scale 10 gives 370.
    FMx = static_cast<std::int32_t>(std::trunc(args.x * ScaleX()));
    FMy = static_cast<std::int32_t>(std::trunc(args.y * ScaleY()));
}

void TfrmNavigator::MouseMove(const MouseArgs& args) {
    if (FNaviBMP.Empty() || OriginalWidth <= 0 || OriginalHeight <= 0 || !args.left_held) return;
    // An image smaller than the preview in both directions is wholly visible, so there is nothing
    // to move.
    if (OriginalWidth < PreviewWidth && OriginalHeight < PreviewHeight) return;
    const auto a = static_cast<std::int32_t>(std::trunc(args.x * ScaleX()));
    const auto b = static_cast<std::int32_t>(std::trunc(args.y * ScaleY()));
    Rect& s = FImageSection;
    // The section moves by the image-space distance since the last event, and PlaceSectionInside
    // receives that position with the image and preview sizes.
    PlaceSectionInside(s, s.Left + a - FMx, s.Top + b - FMy, OriginalWidth, OriginalHeight,
                       PreviewWidth, PreviewHeight);
    // Storing the new point makes the next step relative to this one.
    FMx = a;
    FMy = b;
    UpdateNaviBitmap();
    PostToAllForms(kMsgNavigatorSection, 0, 0);
}

}  // namespace corvex::ui
