// TfrmPSKavel: the settings dialog of the Wavelet Sharpen filter.
//
// The dialog reads the host image once into ImageContainer, shows the preview window beside
// itself and keeps one worker (TPSKavelThread) for its whole life. Opening: the levels of the
// preview section are pre-calculated, the stored settings loaded, then the first preview is
// recombined. Every slider, committed edit or "Suppress halos" change recombines the preview;
// a change that arrives while a preview runs (FUpdateNeeded) gets one more run when that
// result comes in. A moved section pre-calculates again; a section moved while a
// pre-calculation runs is pre-calculated as soon as that one ends, so the preview always
// shows the section the preview window frames. OK pre-calculates the whole image,
// recombines it into the output buffer, saves the settings to section "Kavel" and closes.
//
// A failed task (no memory for the levels) is reported in one clear message and leaves
// the dialog usable: moving a slider pre-calculates again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "plugins/kavel/kavel_engine.h"
#include "plugins/kavel/kavel_thread.h"
#include "ui/form.h"
#include "ui/num_edit.h"
#include "ui/preview_form.h"
#include "ui/rect.h"
#include "ui/status_form.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::kavel {

// Section of the settings file; keys "Layer1" .. "Layer5" (integer), "SuppressHalos".
inline constexpr char kSettingsSection[] = "Kavel";

class TfrmPSKavel : public ui::Form {
  public:
    explicit TfrmPSKavel(const host::HostImage& image);  // FormCreate
    ~TfrmPSKavel() override;

    // True when the image could not be read for want of memory; the dialog then closed
    // with Cancel at once.
    bool OutOfMemory() const { return out_of_memory_; }
    // True once the preview section's levels are ready (tests wait for it).
    bool LayersReady() const { return layers_ready_; }
    // True while a preview recombination runs.
    bool PreviewRunning() const { return preview_running_; }
    // True while a pre-calculation runs.
    bool Calculating() const { return calculating_; }

    // Enabled state of OK and of every control inside grpSettings (Cancel stays enabled).
    void EnableAdjustments(bool enable);
    // The settings the next preview or final run uses: the five edits and the check box.
    KavelSettings AdjustmentSettings() const;

    ui::GroupBox grpSettings{this, "grpSettings", "Settings"};
    ui::Label lblVerySmallDetail{&grpSettings, "lblVerySmallDetail", "Very Small Detail"};
    ui::TrackBar trkVerySmallDetail{&grpSettings, "trkVerySmallDetail"};
    ui::TNumEdit edtVerySmallDetail{&grpSettings, "edtVerySmallDetail"};
    ui::Label lblSmallDetail{&grpSettings, "lblSmallDetail", "Small Detail"};
    ui::TrackBar trkSmallDetail{&grpSettings, "trkSmallDetail"};
    ui::TNumEdit edtSmallDetail{&grpSettings, "edtSmallDetail"};
    ui::Label lblMediumDetail{&grpSettings, "lblMediumDetail", "Medium Detail"};
    ui::TrackBar trkMediumDetail{&grpSettings, "trkMediumDetail"};
    ui::TNumEdit edtMediumDetail{&grpSettings, "edtMediumDetail"};
    ui::Label lblLargeDetail{&grpSettings, "lblLargeDetail", "Large Detail"};
    ui::TrackBar trkLargeDetail{&grpSettings, "trkLargeDetail"};
    ui::TNumEdit edtLargeDetail{&grpSettings, "edtLargeDetail"};
    ui::Label lblVeryLargeDetail{&grpSettings, "lblVeryLargeDetail", "Very Large Detail"};
    ui::TrackBar trkVeryLargeDetail{&grpSettings, "trkVeryLargeDetail"};
    ui::TNumEdit edtVeryLargeDetail{&grpSettings, "edtVeryLargeDetail"};
    ui::CheckBox chkSuppressHalos{&grpSettings, "chkSuppressHalos", "Suppress halos"};
    ui::Button btnReset{&grpSettings, "btnReset", "Reset All"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    // Very small (layer 1) to very large (layer 5).
    ui::TTrackEditPair pairVerySmallDetail{trkVerySmallDetail, edtVerySmallDetail,
                                           ui::LinearScaling()};
    ui::TTrackEditPair pairSmallDetail{trkSmallDetail, edtSmallDetail, ui::LinearScaling()};
    ui::TTrackEditPair pairMediumDetail{trkMediumDetail, edtMediumDetail, ui::LinearScaling()};
    ui::TTrackEditPair pairLargeDetail{trkLargeDetail, edtLargeDetail, ui::LinearScaling()};
    ui::TTrackEditPair pairVeryLargeDetail{trkVeryLargeDetail, edtVeryLargeDetail,
                                           ui::LinearScaling()};
    std::array<ui::TTrackEditPair*, kLayerCount> Layers() {
        return {&pairVerySmallDetail, &pairSmallDetail, &pairMediumDetail, &pairLargeDetail,
                &pairVeryLargeDetail};
    }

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
    std::unique_ptr<TPSKavelThread> FWaveletThread;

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

    void SectionChanged();
    void PreCalculate(bool preview);
    void StartPreview();
    void StartFinal();
    void WaveletsReady(const ui::Message& message);
    void Progress(const ui::Message& message);
    void ProcessingDone(const ui::Message& message);
    void TaskFailed(const ui::Message& message);
    void ResetAdjustments();
    void LoadSettings();
    void SaveSettings();

    bool out_of_memory_ = false;
    bool closing_ = false;
    bool final_running_ = false;   // from OK until the output is written or the run fails
    bool layers_ready_ = false;    // the worker holds the preview section's levels
    bool calculating_ = false;     // the latest pre-calculation has not reported yet
    bool preview_running_ = false;
    std::uint32_t latest_calculation_ = 0;
    std::int32_t progress_ = 0;
    image::Bitmap24 picture_;  // the worker's latest preview picture, swapped with it
};

}  // namespace corvex::kavel
