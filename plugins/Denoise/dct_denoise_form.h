// TfrmDCTDenoise: the denoise plug-in's settings dialog. It reads the host image into an
// RGB container, shows the preview window beside itself, couples each threshold's track bar
// (0 to 100) with its numeric edit (0 to 255), runs preview jobs on the preview section
// when asked and, on OK, the whole-image job, whose result it writes into the host's
// output buffer before it saves its settings and closes.
//
// States: idle (everything enabled) -> a job running (OK, Preview and the settings
// disabled, the status window shown; Cancel always works) -> idle, or closed with OK after
// a whole-image job. Cancel, or closing in any way, stops a running job first and writes
// nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "host/host_image.h"
#include "image/data_container_rgb.h"
#include "plugins/Denoise/denoise_thread.h"
#include "ui/form.h"
#include "ui/num_edit.h"
#include "ui/preview_form.h"
#include "ui/rect.h"
#include "ui/status_form.h"
#include "ui/widgets.h"

namespace corvex::denoise {

// Settings file section and keys.
inline constexpr char kSettingsSection[] = "Denoise";
inline constexpr char kLumSigmaKey[] = "LumSigma";
inline constexpr char kChrSigmaKey[] = "ChrSigma";
inline constexpr std::int32_t kDefaultSigma = 40;

class TfrmDCTDenoise : public ui::Form {
  public:
    explicit TfrmDCTDenoise(const host::HostImage& image);
    ~TfrmDCTDenoise() override;

    // Enables or disables OK, Preview and every control inside the settings group (the
    // group box itself and Cancel stay enabled).
    void EnableSettings(bool on);
    // True when the image could not be read for want of memory; the dialog then closed
    // with Cancel at once, after telling the user.
    bool OutOfMemory() const { return out_of_memory_; }

    ui::GroupBox grpSettings{this, "grpSettings", "Noise Settings"};
    ui::Label lblStdDev{&grpSettings, "lblStdDev", "Luminance noise"};
    ui::TrackBar trkLumaSigma{&grpSettings, "trkLumaSigma"};
    ui::TNumEdit edtSigma{&grpSettings, "edtSigma"};
    ui::Label Label1{&grpSettings, "Label1", "Chrominance noise"};
    ui::TrackBar trkChromaSigma{&grpSettings, "trkChromaSigma"};
    ui::TNumEdit edtChromaSigma{&grpSettings, "edtChromaSigma"};
    ui::Button btnPreview{this, "btnPreview", "Preview"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    ui::Rect FImageSection;
    std::unique_ptr<TDCTDenoiseThread> FDenoiseThread;
    std::unique_ptr<ui::TfrmPreview> FPreview;
    std::unique_ptr<ui::TfrmStatus> FStatus;
    std::unique_ptr<image::TDataContainerRGB> ImageContainer;

    // The host image description.
    void* inData = nullptr;
    void* outData = nullptr;
    std::int32_t BPP = 0;
    std::int32_t PS_Width = 0;
    std::int32_t PS_Height = 0;
    std::int32_t Stride = 0;
    std::int32_t OutStride = 0;  // the output's row stride (Stride when the host gave none)
    bool ColorImage = false;

  private:
    void CreateControls();
    void FormShow();
    void FormCloseQuery();
    void EditUpdated(ui::TNumEdit& edit, ui::TrackBar& track);
    void LoadSettings();
    void SaveSettings();
    // Starts the preview job (on the preview window's section) or the whole-image job.
    void StartJob(bool preview);
    // Ends the finished worker and returns to idle; false when the job produced nothing
    // (it failed, or there was no worker any more).
    bool EndJob(image::Bitmap24* preview_bitmap);
    void PreviewDone();
    void ImageDone();
    host::HostImage HostImage() const;

    bool out_of_memory_ = false;
};

}  // namespace corvex::denoise
