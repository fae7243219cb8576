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

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "image/data_container_rgb.h"
#include "plugins/Denoise/denoise_settings.h"
#include "plugins/Denoise/denoise_thread.h"
#include "ui/num_edit.h"
#include "ui/plugin_dialog.h"
#include "ui/settings_binding.h"
#include "ui/rect.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::denoise {

class TfrmDCTDenoise : public ui::TJobDialog<TDCTDenoiseThread> {
  public:
    explicit TfrmDCTDenoise(const host::HostImage& image);
    ~TfrmDCTDenoise() override;

    ui::GroupBox grpSettings{this, "grpSettings", "Noise Settings"};
    ui::Label lblStdDev{&grpSettings, "lblStdDev", "Luminance noise"};
    ui::TrackBar trkLumaSigma{&grpSettings, "trkLumaSigma"};
    ui::TNumEdit edtSigma{&grpSettings, "edtSigma"};
    ui::Label Label1{&grpSettings, "Label1", "Chrominance noise"};
    ui::TrackBar trkChromaSigma{&grpSettings, "trkChromaSigma"};
    ui::TNumEdit edtChromaSigma{&grpSettings, "edtChromaSigma"};
    // The edits keep the value typed (up to 255) while the bars stop at 100; a job uses
    // the edits' values.
    ui::TTrackEditPair FLumaPair{trkLumaSigma, edtSigma, ui::LinearScaling(), true};
    ui::TTrackEditPair FChromaPair{trkChromaSigma, edtChromaSigma, ui::LinearScaling(), true};
    ui::Button btnPreview{this, "btnPreview", "Preview"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    ui::Rect FImageSection;
    std::unique_ptr<TDCTDenoiseThread>& FDenoiseThread = FJob;
    // The image read at FormShow; the whole-image job overwrites it.
    std::unique_ptr<image::TDataContainerRGB> ImageContainer;

  private:
    void CreateControls();
    void FormShow();
    void LoadSettings();
    void SaveSettings();
    std::array<ui::SettingControl, 2> SettingControls();
    // Starts the preview job (on the preview window's section) or the whole-image job.
    void StartJob(bool preview);
    void PreviewDone();
    void ImageDone();
    // Enables or disables OK, Preview and every control inside the settings group (the
    // group box itself and Cancel stay enabled).
    void EnableControls(bool enable) override;
    std::string JobFailureMessage(const std::string& reason) const override;
};

}  // namespace corvex::denoise
