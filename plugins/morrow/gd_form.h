// TfrmGeneralDeconvolution: the settings dialog of the deconvolution deblur filter.
//
// Three pages: the solver and its settings, the blur kernel with its picture, and deringing.
// Preview runs the engine on the 500 x 500 section shown in the preview window; OK runs it
// on the whole image, which the worker writes into the host's output buffer, then saves the
// settings and closes with OK. Progress goes to the status window. Settings of the last
// successful OK live in section "GeneralDeconvolution".
//
// Control Tags drive the enabling: 0 always, 1 smoothing, 2 strength, 3 size, 4 aspect ratio,
// 5 angle, 6 kurtosis, 7 iterations, 8 linear light. Each kernel type remembers the size and
// angle last used with it; switching types restores them.
//
// States: idle (no worker, controls enabled by the solver and kernel rules) and running (one
// worker, processing controls disabled, Cancel and the Deringing page enabled). A run that
// fails shows an error and returns to idle; closing while running stops the worker and waits
// for its thread before the windows go.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/morrow/gd_thread.h"
#include "ui/num_edit.h"
#include "ui/plugin_dialog.h"
#include "ui/settings_binding.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::morrow {

class TfrmGeneralDeconvolution : public ui::TJobDialog<TGeneralDeconvolutionThread> {
  public:
    TfrmGeneralDeconvolution();  // FormCreate
    ~TfrmGeneralDeconvolution() override;

    ui::PageControl pgcBlurKernel{this, "pgcBlurKernel"};

    ui::TabSheet tbsDecon{&pgcBlurKernel, "tbsDecon", "Deconvolution"};
    ui::Label lblDeconType{&tbsDecon, "lblDeconType", "Deconvolution type"};
    ui::ComboBox cmbDeconType{&tbsDecon, "cmbDeconType"};
    ui::Label lblTarget{&tbsDecon, "lblTarget", "Target data"};
    ui::ComboBox cmbTarget{&tbsDecon, "cmbTarget"};
    ui::Label lblIterations{&tbsDecon, "lblIterations", "Iterations"};
    ui::TrackBar trkIterations{&tbsDecon, "trkIterations"};
    ui::TNumEdit edtIterations{&tbsDecon, "edtIterations"};
    ui::Label lblSmoothing{&tbsDecon, "lblSmoothing", "Smoothing"};
    ui::TrackBar trkSmoothing{&tbsDecon, "trkSmoothing"};
    ui::TNumEdit edtSmoothing{&tbsDecon, "edtSmoothing"};
    ui::Label lblStrength{&tbsDecon, "lblStrength", "Strength"};
    ui::TrackBar trkStrength{&tbsDecon, "trkStrength"};
    ui::TNumEdit edtStrength{&tbsDecon, "edtStrength"};
    ui::CheckBox chkLinearColorSpace{&tbsDecon, "chkLinearColorSpace",
                                     "Convert to linear pixel values"};

    ui::TabSheet tbsPSF{&pgcBlurKernel, "tbsPSF", "Blur Kernel"};
    ui::Label lblPSFType{&tbsPSF, "lblPSFType", "Blur kernel type"};
    ui::ComboBox cmbPSFType{&tbsPSF, "cmbPSFType"};
    ui::Image imgPSF{&tbsPSF, "imgPSF"};
    ui::Label lblPSFSigma{&tbsPSF, "lblPSFSigma", "Size"};
    ui::TrackBar trkSigma{&tbsPSF, "trkSigma"};
    ui::TNumEdit edtSigma{&tbsPSF, "edtSigma"};
    ui::Label lblPSFAspectRatio{&tbsPSF, "lblPSFAspectRatio", "Aspect ratio"};
    ui::TrackBar trkAspectRatio{&tbsPSF, "trkAspectRatio"};
    ui::TNumEdit edtAspectRatio{&tbsPSF, "edtAspectRatio"};
    ui::Label lblPSFAngle{&tbsPSF, "lblPSFAngle", "Angle of rotation"};
    ui::TrackBar trkAngle{&tbsPSF, "trkAngle"};
    ui::TNumEdit edtAngle{&tbsPSF, "edtAngle"};
    ui::Label lblPSFKurtosis{&tbsPSF, "lblPSFKurtosis", "Kurtosis"};
    ui::TrackBar trkKurtosis{&tbsPSF, "trkKurtosis"};
    ui::TNumEdit edtKurtosis{&tbsPSF, "edtKurtosis"};

    ui::TabSheet tbsDering{&pgcBlurKernel, "tbsDering", "Deringing"};
    ui::CheckBox chkDering{&tbsDering, "chkDering", "Reduce ringing"};
    ui::Label lblDeringAmount{&tbsDering, "lblDeringAmount", "Deringing strength"};
    ui::TrackBar trkDeringAmount{&tbsDering, "trkDeringAmount"};
    ui::TNumEdit edtDeringAmount{&tbsDering, "edtDeringAmount"};

    ui::Button btnPreview{this, "btnPreview", " Preview"};
    ui::Button btnOK{this, "btnOK", "OK"};
    ui::Button btnCancel{this, "btnCancel", "Cancel"};

    ui::TTrackEditPair FIterationsPair;
    ui::TTrackEditPair FSmoothingPair;
    ui::TTrackEditPair FStrengthPair;
    ui::TTrackEditPair FSigmaPair;
    ui::TTrackEditPair FAspectRatioPair;
    ui::TTrackEditPair FAnglePair;
    ui::TTrackEditPair FKurtosisPair;
    ui::TTrackEditPair FDeringAmountPair;

    // The worker of the current run, or none.
    std::unique_ptr<TGeneralDeconvolutionThread>& FThread = FJob;
    std::int32_t FIterationCount = 0;
    float FParametricPSFSigma = 2.0f;
    float FParametricPSFAngle = 0.0f;
    float FMotionPSFSigma = 2.0f;
    float FMotionPSFAngle = 0.0f;
    std::int32_t FLastUsedPSF = 0;
    bool FDoUpdate = false;

  private:
    void LayoutControls();
    void SetUpPairs();
    void SetTags();
    void InstallHandlers();
    void FormShow();

    void UpdatePSFImage();
    void UpdateSizeRange();
    void RestorePSFControls();
    void EnableTaggedControls(std::intptr_t tag, bool enabled);
    void UpdateControlStates();
    void UpdateDeringControls();
    void EnableControls(bool enable) override;
    std::string JobFailureMessage(const std::string& reason) const override;
    void LoadSettings();
    void SaveSettings();
    std::array<ui::SettingControl, 13> SettingControls();

    void StartProcessing(bool preview);
    void IterationDone();
    void PreviewDone();
    void FinalRunDone();
};

}  // namespace corvex::morrow
