// TfrmTessel: the settings dialog of the Multiscale Sharpen filter.
//
// The dialog (on the shared plug-in dialog: host image, preview and status
// windows) reads the host image once into ImageContainer, shows the preview
// window beside itself and keeps one worker (TTesselThread) for its whole life.
// Opening: the stored settings are loaded, then the layers of the preview
// section are pre-calculated with the stored filter, then the first preview is
// recombined. Every slider or committed edit change recombines the preview at
// once; a new filter or a moved section pre-calculates again. OK pre-calculates
// the whole image, recombines it into the output buffer, saves the settings to
// section "Tessel" and closes. Progress and the running step show in the status
// window.
//
// While layers are being built, OK and the adjustments are disabled; Cancel
// always works and waits for a running recombination. A task that runs out of
// memory is reported and leaves the dialog usable: moving a slider builds the
// preview's layers again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "plugins/tessel/tessel_settings.h"
#include "plugins/tessel/tessel_thread.h"
#include "ui/num_edit.h"
#include "ui/plugin_dialog.h"
#include "ui/rect.h"
#include "ui/settings_binding.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::tessel {

class TfrmTessel : public ui::TPluginDialog {
  public:
    explicit TfrmTessel(const host::HostImage& image);  // FormCreate
    ~TfrmTessel() override;

    // True when the image could not be read for want of memory; the dialog then
    // closed with Cancel at once.
    bool OutOfMemory() const { return out_of_memory_; }

    // True once the preview section's layers are ready (tests wait for it).
    bool LayersReady() const { return layers_ready_; }

    // Enabled state of OK and of every control inside grpAdjustments (Cancel
    // stays enabled).
    void EnableControls(bool enable) override;

    ui::GroupBox grpAdjustments{this, "grpAdjustments", "Adjustments"};
    ui::Label lblD1{&grpAdjustments, "lblD1", "Very Small Details"};
    ui::TrackBar trkD1{&grpAdjustments, "trkD1"};
    ui::TNumEdit edtD1{&grpAdjustments, "edtD1"};
    ui::Label lblD2{&grpAdjustments, "lblD2", "Small Details"};
    ui::TrackBar trkD2{&grpAdjustments, "trkD2"};
    ui::TNumEdit edtD2{&grpAdjustments, "edtD2"};
    ui::Label lblD3{&grpAdjustments, "lblD3", "Medium Details"};
    ui::TrackBar trkD3{&grpAdjustments, "trkD3"};
    ui::TNumEdit edtD3{&grpAdjustments, "edtD3"};
    ui::Label lblD4{&grpAdjustments, "lblD4", "Large Details"};
    ui::TrackBar trkD4{&grpAdjustments, "trkD4"};
    ui::TNumEdit edtD4{&grpAdjustments, "edtD4"};
    ui::Label lblD5{&grpAdjustments, "lblD5", "Very Large Details"};
    ui::TrackBar trkD5{&grpAdjustments, "trkD5"};
    ui::TNumEdit edtD5{&grpAdjustments, "edtD5"};
    ui::Label lblHalo{&grpAdjustments, "lblHalo", "Halo Reduction"};
    ui::TrackBar trkHalo{&grpAdjustments, "trkHalo"};
    ui::TNumEdit edtHalo{&grpAdjustments, "edtHalo"};
    ui::Label lblFilter{&grpAdjustments, "lblFilter", "Separation Filter"};
    ui::ComboBox cmbFilter{&grpAdjustments, "cmbFilter"};
    ui::Button btnReset{&grpAdjustments, "btnReset", "Reset All Adjustments"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};
    // Each edit shows its bar's position; a committed edit moves the bar to the nearest
    // position, and when the bar stays the edit keeps what was typed.
    ui::TTrackEditPair FD1Pair{trkD1, edtD1, ui::LinearScaling()};
    ui::TTrackEditPair FD2Pair{trkD2, edtD2, ui::LinearScaling()};
    ui::TTrackEditPair FD3Pair{trkD3, edtD3, ui::LinearScaling()};
    ui::TTrackEditPair FD4Pair{trkD4, edtD4, ui::LinearScaling()};
    ui::TTrackEditPair FD5Pair{trkD5, edtD5, ui::LinearScaling()};
    ui::TTrackEditPair FHaloPair{trkHalo, edtHalo, ui::LinearScaling()};

    ui::Rect FImageSection;  // the section of the last pre-calculation
    bool FPreviewEnabled = false;
    std::unique_ptr<image::TDataContainerRGB> ImageContainer;
    // The preview section's container (as large as the image's part in the
    // preview, at most 500 by 500), and the whole image's container of the final
    // run.
    std::unique_ptr<image::TDataContainerRGB> FData;
    std::unique_ptr<image::TDataContainerRGB> FFinalData;
    // Declared after the containers and windows it uses, so it ends before they
    // go.
    std::unique_ptr<TTesselThread> FThread;

  private:
    void LayoutControls();
    void InstallHandlers();
    void FormShow();
    void FormCloseQuery();
    void StartUp();

    void PreCalculate(bool preview);
    void StartPreview();
    void StartFinal();
    TTSLSettings AdjustmentSettings() const;
    void WaveletsReady(const ui::Message& message);
    void ProcessingDone(const ui::Message& message);
    void TaskFailed(const ui::Message& message);
    void ShowPreviewPicture();
    void ResetAdjustments();
    void LoadSettings();
    void SaveSettings();
    // The pairs in the order of their keys "D1" .. "D5", "Halo".
    std::array<ui::TTrackEditPair*, 6> Pairs();
    std::array<ui::SettingControl, 7> SettingControls();

    bool out_of_memory_ = false;
    bool final_running_ = false;  // from OK until the output is written or the run fails
    bool layers_ready_ = false;   // the worker holds the preview section's layers
    bool calculating_ = false;    // the latest pre-calculation has not reported yet
    std::uint32_t latest_calculation_ = 0;
    image::Bitmap24 picture_;  // the worker's latest preview picture, swapped with it
};

}  // namespace corvex::tessel
