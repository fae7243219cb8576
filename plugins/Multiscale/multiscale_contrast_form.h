// TfrmPSMultiscaleContrast: the settings dialog of the Multiscale Contrast filter.
//
// The dialog reads the host image once into ImageContainer, shows the preview window
// beside itself and keeps one worker (TPSMultiscaleThread) for its whole life. Opening:
// the planes of the preview section are pre-calculated, the stored settings loaded, then
// the first preview is recombined. Every slider, committed edit or "Protect edges" change
// recombines the preview; a change that arrives while a preview runs (FUpdateNeeded) gets
// one more run when that result comes in. A moved section pre-calculates again. OK
// pre-calculates the whole image, recombines it into the output buffer, saves the
// settings to section "MultiscaleContrast" and closes.
//
// The three detail sliders edit one range at a time (FType, the band-settings model):
// "Global" writes all four ranges alike, "Shadows", "Midtones" and "Highlights" only
// their own. Only the global values are stored.
//
// A task that fails (no memory for the planes) is reported in one clear message and
// leaves the dialog usable: moving a slider builds the preview's planes again.
#pragma once

#include <cstdint>
#include <memory>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "plugins/Multiscale/multiscale_thread.h"
#include "plugins/Multiscale/processing_type.h"
#include "ui/form.h"
#include "ui/num_edit.h"
#include "ui/preview_form.h"
#include "ui/rect.h"
#include "ui/status_form.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::multiscale_contrast {

// Section of the settings file; keys "D1G" .. "D3G" (floating point), "Strength",
// "ProtectEdges".
inline constexpr char kSettingsSection[] = "MultiscaleContrast";
inline constexpr std::int32_t kDefaultStrength = 50;

class TfrmPSMultiscaleContrast : public ui::Form {
  public:
    explicit TfrmPSMultiscaleContrast(const host::HostImage& image);  // FormCreate
    ~TfrmPSMultiscaleContrast() override;

    // True when the image could not be read for want of memory; the dialog then closed
    // with Cancel at once.
    bool OutOfMemory() const { return out_of_memory_; }
    // True once the preview section's planes are ready (tests wait for it).
    bool LayersReady() const { return layers_ready_; }
    // True while a preview recombination runs.
    bool PreviewRunning() const { return preview_running_; }

    // Enabled state of OK and of every control inside grpSettings and grpOptions (Cancel
    // stays enabled).
    void EnableAdjustments(bool enable);

    // The band-settings model: the three edit values into the range whose button is
    // down, and the selected range's values onto the sliders (rounded, no preview).
    void StoreSliderValues();
    void LoadRangeToSliders();
    // The settings the next preview or final run uses.
    TMultiscaleContrastSettings AdjustmentSettings() const;

    ui::GroupBox grpSettings{this, "grpSettings", "Adjustments"};
    ui::SpeedButton btnGlobal{&grpSettings, "btnGlobal"};
    ui::SpeedButton btnShadows{&grpSettings, "btnShadows"};
    ui::SpeedButton btnMidtones{&grpSettings, "btnMidtones"};
    ui::SpeedButton btnHighlights{&grpSettings, "btnHighlights"};
    ui::Label lblVerySmallDetail{&grpSettings, "lblVerySmallDetail", "Small Detail"};
    ui::TrackBar trkD1G{&grpSettings, "trkD1G"};
    ui::TNumEdit edtD1G{&grpSettings, "edtD1G"};
    ui::Label lblMediumDetail{&grpSettings, "lblMediumDetail", "Medium Detail"};
    ui::TrackBar trkD2G{&grpSettings, "trkD2G"};
    ui::TNumEdit edtD2G{&grpSettings, "edtD2G"};
    ui::Label lblVeryLargeDetail{&grpSettings, "lblVeryLargeDetail", "Large Detail"};
    ui::TrackBar trkD3G{&grpSettings, "trkD3G"};
    ui::TNumEdit edtD3G{&grpSettings, "edtD3G"};
    ui::Button btnReset{&grpSettings, "btnReset", "Reset All Adjustments"};
    ui::GroupBox grpOptions{this, "grpOptions", "Settings"};
    ui::Label Label1{&grpOptions, "Label1", "Strength"};
    ui::TrackBar trkStrength{&grpOptions, "trkStrength"};
    ui::TNumEdit edtStrength{&grpOptions, "edtStrength"};
    ui::CheckBox chkProtectEdges{&grpOptions, "chkProtectEdges", "Protect edges"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    ui::TTrackEditPair pairD1G{trkD1G, edtD1G, ui::LinearScaling()};
    ui::TTrackEditPair pairD2G{trkD2G, edtD2G, ui::LinearScaling()};
    ui::TTrackEditPair pairD3G{trkD3G, edtD3G, ui::LinearScaling()};
    ui::TTrackEditPair pairStrength{trkStrength, edtStrength, ui::LinearScaling()};

    TProcessingType FType;
    bool FUpdateNeeded = false;
    ui::Rect FImageSection;  // the section of the last pre-calculation
    bool FPreviewEnabled = false;
    std::unique_ptr<ui::TfrmPreview> FPreview;
    std::unique_ptr<ui::TfrmStatus> FStatus;
    std::unique_ptr<image::TDataContainerRGB> ImageContainer;
    // The preview section's container, and the whole image's container of the final run.
    std::unique_ptr<image::TDataContainerRGB> FData;
    std::unique_ptr<image::TDataContainerRGB> FFinalData;
    // Declared after the containers and windows it uses, so it ends before they go.
    std::unique_ptr<TPSMultiscaleThread> FWaveletThread;

    // The host image description.
    void* inData = nullptr;
    void* outData = nullptr;
    std::int32_t BPP = 0;
    std::int32_t PS_Width = 0;
    std::int32_t PS_Height = 0;
    std::int32_t PS_Stride = 0;
    std::int32_t OutStride = 0;
    bool ColorImage = false;

  private:
    void LayoutControls();
    void InstallHandlers();
    void FormShow();
    void FormCloseQuery();
    void StartUp();

    TProcessingRange SelectedRange() const;
    void SettingChanged();
    void PreCalculate(bool preview);
    void StartPreview();
    void StartFinal();
    void WaveletsReady(const ui::Message& message);
    void Progress(const ui::Message& message);
    void ProcessingDone(const ui::Message& message);
    void TaskFailed(const ui::Message& message);
    void ShowPreviewPicture();
    void ResetAdjustments();
    void LoadSettings();
    void SaveSettings();

    bool out_of_memory_ = false;
    bool closing_ = false;
    bool final_running_ = false;  // from OK until the output is written or the run fails
    bool layers_ready_ = false;   // the worker holds the preview section's planes
    bool calculating_ = false;    // the latest pre-calculation has not reported yet
    bool preview_running_ = false;
    std::uint32_t latest_calculation_ = 0;
    std::int32_t progress_ = 0;
    image::Bitmap24 picture_;  // the worker's latest preview picture, swapped with it
};

}  // namespace corvex::multiscale_contrast
