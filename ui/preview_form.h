// TfrmPreview: the companion window beside each dialog that shows a 500 by 500 section of
// the image at full resolution. The user drags the image to move the section, holds the
// before button to see the unprocessed section, and opens the navigator. The dialog sets
// the image fields and OriginalBitmap before showing it, reads FImageSection when it
// starts a preview job, and hands results over through FAfterBMP and
// UpdateProcessedImage.
#pragma once

#include <cstdint>
#include <memory>

#include "image/bitmap24.h"
#include "ui/form.h"
#include "ui/navigator_form.h"
#include "ui/rect.h"
#include "ui/widgets.h"

namespace corvex::ui {

class TfrmPreview : public Form {
  public:
    explicit TfrmPreview(Form* owner);
    ~TfrmPreview() override;

    // Copies the section of OriginalBitmap onto the before and after bitmaps (replacing
    // any processed result) and shows it.
    void UpdatePreview();
    // Draws FAfterBMP onto the whole of imgPreview.
    void UpdateProcessedImage();
    // Pixel size of the icons in use (16, 24 or 32).
    std::int32_t IconSize() const { return icon_size_; }

    Image imgPreview{this, "imgPreview"};
    SpeedButton btnBefore{this, "btnBefore"};
    SpeedButton btnNavigator{this, "btnNavigator"};

    Rect FImageSection;  // Right and Bottom exclusive for copying
    image::Bitmap24 FBeforeBMP;
    image::Bitmap24 FAfterBMP;
    std::unique_ptr<TfrmNavigator> FNavigator;
    std::int32_t Mx = 0;
    std::int32_t My = 0;
    std::int32_t PreviewWidth = image::kPreviewSize;
    std::int32_t PreviewHeight = image::kPreviewSize;
    std::int32_t ImageCoordX = 0;
    std::int32_t ImageCoordY = 0;
    image::Bitmap24 OriginalBitmap;  // display copy of the whole image, owned from now on

    const void* inData = nullptr;
    std::int32_t PS_Width = 0;
    std::int32_t PS_Height = 0;
    std::int32_t Stride = 0;
    bool ColorImage = false;

  private:
    void FormShow();
    void ChooseIcons();
    void ImageMouseMove(const MouseArgs& args);
    void ImageMouseUp(const MouseArgs& args);
    void ShowNavigator();

    std::int32_t icon_size_ = 0;
};

// The handler of message 0x805C in every dialog: puts `preview` beside the dialog
// (PreviewPosition: right of it, tops aligned, unless that leaves the monitor's work area)
// and draws it.
void PlacePreviewWindow(const Form& dialog, TfrmPreview& preview);

}  // namespace corvex::ui
