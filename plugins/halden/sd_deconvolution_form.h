// TfrmSDDeconvolution: the settings dialog of the Simple Deconvolution filter.
//
// The user picks a method, a blur kernel shape and size, iterations, strength, linear-light
// processing and halo suppression. Preview runs the engine on the 500 x 500 section shown in
// the preview window; OK runs it on the whole image, which the worker writes into the host's
// output buffer, then saves the settings and closes with OK. Progress goes to the status
// window. Settings of the last successful OK live in section "SimpleDeconvolution".
//
// States: idle (no worker, controls enabled by the method rule) and running (one worker,
// OK, Preview and everything inside the three groups disabled, Cancel enabled). A run that
// fails shows an error and returns to idle; closing while running stops the worker and waits
// for its thread before the windows go.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/halden/sd_deconvolution_thread.h"
#include "plugins/halden/sd_settings.h"
#include "ui/num_edit.h"
#include "ui/plugin_dialog.h"
#include "ui/settings_binding.h"
#include "ui/rect.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::halden {

// The dialog; the plug-in entry gives it the host image (SetHostImage) before RunModal.
class TfrmSDDeconvolution : public ui::TJobDialog<TSDDeconvolutionThread> {
  public:
    TfrmSDDeconvolution();  // FormCreate
    ~TfrmSDDeconvolution() override;

    ui::GroupBox grpDeconvolutionMethod{this, "grpDeconvolutionMethod", "Deconvolution Type"};
    ui::ComboBox cmbDeconvolutionMethod{&grpDeconvolutionMethod, "cmbDeconvolutionMethod"};

    ui::GroupBox grpPSFType{this, "grpPSFType", "Blur Kernel Settings"};
    ui::ComboBox cmbPSFType{&grpPSFType, "cmbPSFType"};
    ui::Image imgPSF{&grpPSFType, "imgPSF"};
    ui::Label lblPSFWidth{&grpPSFType, "lblPSFWidth", "Blur kernel size"};
    ui::TrackBar trkPSFCurveWidth{&grpPSFType, "trkPSFCurveWidth"};
    ui::TNumEdit edtPSFCurveWidth{&grpPSFType, "edtPSFCurveWidth"};

    ui::GroupBox grpDeconvolutionSettings{this, "grpDeconvolutionSettings",
                                          "Deconvolution Settings"};
    ui::Label lblIterations{&grpDeconvolutionSettings, "lblIterations", "Iterations"};
    ui::TrackBar trkIterations{&grpDeconvolutionSettings, "trkIterations"};
    ui::TNumEdit edtIterations{&grpDeconvolutionSettings, "edtIterations"};
    ui::Label lblDeconvolutionStrength{&grpDeconvolutionSettings, "lblDeconvolutionStrength",
                                       "Deconvolution strength"};
    ui::TrackBar trkDeconvolutionStrength{&grpDeconvolutionSettings, "trkDeconvolutionStrength"};
    ui::TNumEdit edtDeconvolutionStrength{&grpDeconvolutionSettings, "edtDeconvolutionStrength"};
    ui::CheckBox chkLinearColorSpace{&grpDeconvolutionSettings, "chkLinearColorSpace",
                                     "Convert to linear pixel values"};
    ui::CheckBox chkAggressive{&grpDeconvolutionSettings, "chkAggressive", "Aggressive"};
    ui::CheckBox chkSuppressHalos{&grpDeconvolutionSettings, "chkSuppressHalos",
                                  "Suppress halos"};

    ui::TTrackEditPair FPSFCurveWidthPair;
    ui::TTrackEditPair FIterationsPair;
    ui::TTrackEditPair FStrengthPair;

    ui::Button btnPreview{this, "btnPreview", "Preview"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    // The worker of the current run, or none.
    std::unique_ptr<TSDDeconvolutionThread>& FDeconvolutionThread = FJob;
    ui::Rect FImageSection;  // the preview section of the last preview run
    std::int32_t FIterationCount = 0;

  private:
    void LayoutControls();
    void InstallHandlers();
    void FormShow();

    void UpdateKernelPreview();
    void UpdateMethodControls();
    void EnableControls(bool enable) override;
    std::string JobFailureMessage(const std::string& reason) const override;
    void LoadSettings();
    void SaveSettings();
    std::array<ui::SettingControl, 8> SettingControls();

    void StartRun(bool preview);
    void IterationDone();
    void PreviewDone();
    void FullRunDone();
};

}  // namespace corvex::halden
