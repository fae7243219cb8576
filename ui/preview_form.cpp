/*
 * Shows a section of OriginalBitmap in a 500 by 500 image and keeps it in step with the navigator.
 * FBeforeBMP and FAfterBMP each hold the current section, and the picture of imgPreview shows one
 * of them: FAfterBMP normally, FBeforeBMP while the before button is held. FormShow reads
 * OriginalBitmap, so the bitmap must be set before the window is shown. Dragging the image, or a
 * section message from the navigator, moves FImageSection and redraws through UpdatePreview.
 * Releasing the mouse posts the image coordinate under the pointer to all forms.
 */
#include "ui/preview_form.h"

#include <utility>

#include "ui/bitmap_draw.h"
#include "ui/icons.h"
#include "ui/message_numbers.h"
#include "ui/preview_placement.h"
#include "ui/section_clamp.h"

namespace corvex::ui {
namespace {

constexpr std::uint32_t kDarkGrey = 0x404040;
constexpr std::int32_t kButtonSize = 27;

}  // namespace

TfrmPreview::TfrmPreview(Form* owner) : Form(owner, "frmPreview", "Preview") {
    SetStyle(FormStyle::kFixedFrame);
    SetColour(kDarkGrey);
    SetClientSize(500, 529);
    imgPreview.SetBounds(0, 0, 500, 500);
    btnBefore.SetBounds(2, 501, kButtonSize, kButtonSize);
    btnBefore.SetFlat(true);
    btnBefore.SetHint("Click and hold to show original image");
    btnNavigator.SetBounds(4 + kButtonSize, 501, kButtonSize, kButtonSize);
    btnNavigator.SetFlat(true);
    btnNavigator.SetHint("Show navigator");

    PreviewWidth = image::kPreviewSize;
    PreviewHeight = image::kPreviewSize;
    FAfterBMP = image::Bitmap24(500, 500);
    FBeforeBMP = image::Bitmap24(500, 500);
    imgPreview.SetPicture(image::Bitmap24(500, 500));
    FNavigator = std::make_unique<TfrmNavigator>(this);

    OnShow = [this](Form&) { FormShow(); };
    OnDpiChanged = [this](Form&) { ChooseIcons(); };
    // The press point is the drag anchor: ImageMouseMove moves the section by the pointer's offset
    // from (Mx, My).
    imgPreview.OnMouseDown = [this](Widget&, const MouseArgs& args) {
        Mx = args.x;
        My = args.y;
    };
    imgPreview.OnMouseMove = [this](Widget&, const MouseArgs& args) { ImageMouseMove(args); };
    imgPreview.OnMouseUp = [this](Widget&, const MouseArgs& args) { ImageMouseUp(args); };
    btnBefore.OnMouseDown = [this](Widget&, const MouseArgs&) {
        StretchDraw(imgPreview.Picture(), {0, 0, 499, 499}, FBeforeBMP);
        imgPreview.Invalidate();
    };
    btnBefore.OnMouseUp = [this](Widget&, const MouseArgs&) {
        StretchDraw(imgPreview.Picture(), {0, 0, 499, 499}, FAfterBMP);
        imgPreview.Invalidate();
    };
    btnNavigator.OnClick = [this](Widget&) { ShowNavigator(); };
    // The navigator's section replaces this window's section, and the preview is redrawn from it.
    OnMessage(kMsgNavigatorSection, [this](const Message&) {
        FImageSection = FNavigator->FImageSection;
        UpdatePreview();
    });
}

// The navigator goes first: it is owned by this window.
TfrmPreview::~TfrmPreview() { FNavigator.reset(); }

void TfrmPreview::FormShow() {
    const std::int32_t w = OriginalBitmap.Width();
    const std::int32_t h = OriginalBitmap.Height();
    // With a preview width of 500 and an image 300 wide, Right becomes 299; with an image 800
    // high, Bottom stays at PreviewHeight.
    FImageSection = {0, 0, PreviewWidth, PreviewHeight};
    if (PreviewWidth >= w) FImageSection.Right = w - 1;
    if (PreviewHeight >= h) FImageSection.Bottom = h - 1;
    FNavigator->OriginalWidth = w;
    FNavigator->OriginalHeight = h;
    FNavigator->PreviewWidth = PreviewWidth;
    FNavigator->PreviewHeight = PreviewHeight;
    // The navigator keeps a pointer to OriginalBitmap, which stays valid because the destructor
    // frees the navigator first.
    FNavigator->DisplayBitmap = &OriginalBitmap;
    FNavigator->FImageSection = FImageSection;
    ChooseIcons();
}

void TfrmPreview::ChooseIcons() {
    const std::int32_t size = IconSizeForDpi(Dpi());
    // The glyphs are rebuilt only when the size for the current DPI differs from the size in use.
    if (size == icon_size_) return;
    icon_size_ = size;
    btnBefore.SetGlyph(BeforeAfterIcon(size, kDarkGrey));
    btnNavigator.SetGlyph(NavigatorIcon(size, kDarkGrey));
}

void TfrmPreview::UpdatePreview() {
    const std::int32_t w = OriginalBitmap.Width();
    const std::int32_t h = OriginalBitmap.Height();
    // For an image narrower than the preview, a is its last column (299 for 300 columns), so the
    // section fills only the left 300 columns of the bitmaps.
    const std::int32_t a = PreviewWidth >= w ? w - 1 : PreviewWidth;
    const std::int32_t b = PreviewHeight >= h ? h - 1 : PreviewHeight;
    StretchDraw(FBeforeBMP, {0, 0, a + 1, b + 1}, OriginalBitmap, FImageSection);
    // Overwriting FAfterBMP drops any processed result until the dialog hands over a new one.
    StretchDraw(FAfterBMP, {0, 0, a + 1, b + 1}, OriginalBitmap, FImageSection);
    UpdateProcessedImage();
}

void TfrmPreview::UpdateProcessedImage() {
    StretchDraw(imgPreview.Picture(), {0, 0, 500, 500}, FAfterBMP);
    imgPreview.Invalidate();
}

void TfrmPreview::ImageMouseMove(const MouseArgs& args) {
    const std::int32_t w = OriginalBitmap.Width();
    const std::int32_t h = OriginalBitmap.Height();
    if (!args.left_held) return;
    // When the image is smaller than the preview in both directions, there is nothing to pan.
    if (w < PreviewWidth && h < PreviewHeight) return;
    Rect& s = FImageSection;
    // The new corner is the old corner minus the pointer's movement, so the content follows the
    // pointer: with Left 100, Mx 50 and x 60, Left becomes 90.
    PlaceSectionInside(s, s.Left + Mx - args.x, s.Top + My - args.y, w, h, PreviewWidth,
                       PreviewHeight);
    // Re-anchoring makes the next move count only its own movement.
    Mx = args.x;
    My = args.y;
    FNavigator->FImageSection = FImageSection;
    UpdatePreview();
}

void TfrmPreview::ImageMouseUp(const MouseArgs& args) {
    // The release point in image pixels is its widget position offset by the section's top-left
    // corner.
    ImageCoordX = args.x + FImageSection.Left;
    ImageCoordY = args.y + FImageSection.Top;
    PostToAllForms(kMsgSectionChanged, 0, 0);
}

void TfrmPreview::ShowNavigator() {
    platform::Point corner{0, imgPreview.Height()};
    // Without a peer, the client coordinates are used as they are.
    if (imgPreview.Peer() != nullptr) corner = platform::ClientToScreen(*imgPreview.Peer(), corner);
    FNavigator->DesiredLeft = corner.x;
    FNavigator->DesiredTop = corner.y;
    FNavigator->Show();
    FNavigator->BringToFront();
}

void PlacePreviewWindow(const Form& dialog, TfrmPreview& preview) {
    const platform::Point corner =
        PreviewPosition(dialog.GetBounds(), preview.Width(), preview.Height(),
                        platform::WorkArea(dialog.Peer()));
    // The window is placed before it is drawn, so the section comes from OriginalBitmap as it is
    // at placement.
    preview.SetBounds(corner.x, corner.y, preview.Width(), preview.Height());
    preview.UpdatePreview();
}

}  // namespace corvex::ui
