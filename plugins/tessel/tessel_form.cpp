#include "plugins/tessel/tessel_form.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "platform/messages.h"
#include "plugins/tessel/preview_section.h"
#include "plugins/tessel/worker_preview.h"
#include "ui/dialog_support.h"
#include "ui/message_numbers.h"

namespace corvex::tessel {
namespace {

// The settings keys of the pairs, in the order of TfrmTessel::Pairs().
constexpr const char* kPairKeys[] = {"D1", "D2", "D3", "D4", "D5", "Halo"};
constexpr char kFilterKey[] = "Filter";

std::int32_t StoredDefault(const char* key) {
    return ui::SettingOf(kTesselSettings, key).stored_default;
}

// The separation filter of a list index; no item selected means the default filter.
TTSLFilter FilterOfItem(std::int32_t item) {
    if (item < 0 || item >= std::int32_t(std::size(kFilterOfItem))) {
        item = StoredDefault(kFilterKey);
    }
    return kFilterOfItem[item];
}

}  // namespace

TfrmTessel::TfrmTessel(const host::HostImage& image)
    : TPluginDialog("frmTessel", "Corvex - Multiscale Sharpen") {
    SetHostImage(image);
    SetStyle(ui::FormStyle::kDialog);
    SetFont({"Tahoma", 8});
    SetClientSize(281, 559);
    SetPosition(ui::FormPosition::kOwnerFormCenter);
    LayoutControls();

    const std::array<ui::TTrackEditPair*, 6> pairs = Pairs();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        ui::TTrackEditPair& pair = *pairs[i];
        ui::ApplyRanges(ui::SettingOf(kTesselSettings, kPairKeys[i]), pair);
        pair.Track().SetFrequency(5);
        pair.Edit().SetAllowDec(true);
        pair.Edit().SetAllowNeg(true);
        pair.Edit().SetIncrement(1);
        pair.SetPosition(StoredDefault(kPairKeys[i]));
    }
    const ui::SettingEntry& filter = ui::SettingOf(kTesselSettings, kFilterKey);
    ui::FillItems(filter, cmbFilter);
    cmbFilter.SetItemIndex(filter.stored_default);

    btnCancel.SetCancel(true);
    // Handlers last, so the initial states above raise nothing.
    InstallHandlers();
}

// The worker reads the containers and posts to the forms: it ends before any of
// them goes.
TfrmTessel::~TfrmTessel() { ui::EndWorker(FThread); }

void TfrmTessel::LayoutControls() {
    grpAdjustments.SetBounds(8, 8, 265, 500);
    const std::array<ui::Label*, 6> labels{&lblD1, &lblD2, &lblD3, &lblD4, &lblD5, &lblHalo};
    const std::array<ui::TrackBar*, 6> tracks{&trkD1, &trkD2, &trkD3, &trkD4, &trkD5, &trkHalo};
    const std::array<ui::TNumEdit*, 6> edits{&edtD1, &edtD2, &edtD3, &edtD4, &edtD5, &edtHalo};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::int32_t top = 20 + 62 * static_cast<std::int32_t>(i);
        labels[i]->SetBounds(12, top, 180, 16);
        tracks[i]->SetBounds(6, top + 18, 190, 32);
        edits[i]->SetBounds(202, top + 22, 50, 21);
    }
    lblFilter.SetBounds(12, 398, 180, 16);
    cmbFilter.SetBounds(12, 416, 240, 21);
    btnReset.SetBounds(12, 456, 240, 27);
    btnOK.SetBounds(116, 522, 75, 27);
    btnCancel.SetBounds(198, 522, 75, 27);
}

std::array<ui::TTrackEditPair*, 6> TfrmTessel::Pairs() {
    return {&FD1Pair, &FD2Pair, &FD3Pair, &FD4Pair, &FD5Pair, &FHaloPair};
}

std::array<ui::SettingControl, 7> TfrmTessel::SettingControls() {
    std::array<ui::SettingControl, 7> controls;
    const std::array<ui::TTrackEditPair*, 6> pairs = Pairs();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        controls[i] = {.key = kPairKeys[i], .pair = pairs[i]};
    }
    controls[6] = {.key = kFilterKey, .list = &cmbFilter};
    return controls;
}

void TfrmTessel::InstallHandlers() {
    // A moved bar recombines the preview (loading the settings raises this too, while
    // the preview is still off).
    for (ui::TTrackEditPair* pair : Pairs()) pair->OnBarValueShown = [this] { StartPreview(); };
    cmbFilter.OnChange = [this](ui::Widget&) { PreCalculate(true); };
    btnReset.OnClick = [this](ui::Widget&) { ResetAdjustments(); };
    btnOK.OnClick = [this](ui::Widget&) { PreCalculate(false); };
    btnCancel.OnClick = [this](ui::Widget&) { SetModalResult(ui::kModalResultCancel); };

    OnShow = [this](ui::Form&) { FormShow(); };
    OnCloseQuery = [this](ui::Form&, bool&) { FormCloseQuery(); };
    OnMessage(ui::kMsgPlacePreview, [this](const ui::Message&) { StartUp(); });
    OnMessage(ui::kMsgSectionChanged, [this](const ui::Message&) {
        if (!closing_ && !final_running_) PreCalculate(true);
    });
    OnMessage(kMsgWaveletsReady, [this](const ui::Message& m) { WaveletsReady(m); });
    OnMessage(kMsgProgress, [this](const ui::Message& m) {
        if (!closing_) FStatus->SetProgress(m.WParamInt());
    });
    OnMessage(kMsgProcessingDone, [this](const ui::Message& m) { ProcessingDone(m); });
    OnMessage(kMsgTaskFailed, [this](const ui::Message& m) { TaskFailed(m); });
}

void TfrmTessel::FormShow() {
    const host::HostImage& host_image = Image();
    const std::int32_t width = host_image.PS_Width;
    const std::int32_t height = host_image.PS_Height;
    ImageContainer = std::make_unique<image::TDataContainerRGB>(width, height);
    FData = std::make_unique<image::TDataContainerRGB>(PreviewSectionSize(width),
                                                       PreviewSectionSize(height));
    if (!ImageContainer->IsValid() || !FData->IsValid()) {
        // Nothing can be filtered: the entry point tells the host (memory full).
        out_of_memory_ = true;
        SetModalResult(ui::kModalResultCancel);
        return;
    }
    ImageContainer->CopyAndConvertFromImage(host_image.inData, 0, 0, width - 1, height - 1, width,
                                            height, host_image.BPP, host_image.Stride);
    FThread = std::make_unique<TTesselThread>();
    FPreviewEnabled = false;
    // Nothing can be adjusted before the first layers are ready.
    EnableControls(false);
    // Its placing message is handled here: StartUp places the window first.
    ShowPreviewWindow();
}

// The rest of the start-up, once the dialog is on screen. The stored settings
// come first, so that the first layers are built with the stored filter and the
// first preview shows what OK would produce.
void TfrmTessel::StartUp() {
    if (closing_ || FThread == nullptr) return;
    ui::PlacePreviewWindow(*this, *FPreview);
    LoadSettings();
    PreCalculate(true);
}

// Closing is always allowed. The worker is ended: a pre-calculation stops
// within a row or column, a running recombination is waited for. Its late
// reports are ignored from here.
void TfrmTessel::FormCloseQuery() {
    closing_ = true;
    ui::EndWorker(FThread);
}

void TfrmTessel::EnableControls(bool enable) {
    btnOK.SetEnabled(enable);
    ui::EnableControlsIn(grpAdjustments, enable);
}

void TfrmTessel::PreCalculate(bool preview) {
    if (closing_ || FThread == nullptr) return;
    FPreview->SetEnabled(false);
    ui::PlaceStatusWindow(*this, *FStatus, "Pre-calculating...");
    FImageSection = FPreview->FImageSection;
    EnableControls(false);
    const TTSLFilter filter = FilterOfItem(cmbFilter.ItemIndex());
    calculating_ = true;
    if (preview) {
        layers_ready_ = false;
        latest_calculation_ = FThread->RequestCalculation(
            FData.get(), filter, true, ImageContainer.get(), FImageSection.Left, FImageSection.Top);
        return;
    }
    // The preview container stays: a preview recombination may still be reading
    // it.
    final_running_ = true;
    layers_ready_ = false;
    const host::HostImage& host_image = Image();
    const std::int32_t width = host_image.PS_Width;
    const std::int32_t height = host_image.PS_Height;
    FFinalData = std::make_unique<image::TDataContainerRGB>(width, height);
    if (!FFinalData->IsValid()) {
        // The container has told the user; the failure handler makes the dialog
        // usable.
        latest_calculation_ = 0;
        Post(kMsgTaskFailed, 0, MessageTag(false, 0));
        return;
    }
    FFinalData->CopyAndConvertFromImage(host_image.inData, 0, 0, width - 1, height - 1, width,
                                        height, host_image.BPP, host_image.Stride);
    latest_calculation_ = FThread->RequestCalculation(FFinalData.get(), filter, false);
}

TTSLSettings TfrmTessel::AdjustmentSettings() const {
    return SettingsFromAdjustments({FD1Pair.Value(), FD2Pair.Value(), FD3Pair.Value(),
                                    FD4Pair.Value(), FD5Pair.Value()},
                                   FHaloPair.Value(), FilterOfItem(cmbFilter.ItemIndex()));
}

void TfrmTessel::StartPreview() {
    if (!FPreviewEnabled || closing_ || final_running_ || FThread == nullptr) return;
    // Layers lost to a failed task are built again first; their arrival starts
    // the preview.
    if (!layers_ready_) {
        if (!calculating_) PreCalculate(true);
        return;
    }
    const TTSLSettings settings = AdjustmentSettings();
    FPreview->SetEnabled(false);
    FThread->RequestProcessing(FData.get(), settings, true);
}

void TfrmTessel::StartFinal() {
    const TTSLSettings settings = AdjustmentSettings();
    FPreview->SetEnabled(false);
    ui::PlaceStatusWindow(*this, *FStatus, "Working...");
    FThread->RequestProcessing(FFinalData.get(), settings, false);
    EnableControls(false);
}

void TfrmTessel::WaveletsReady(const ui::Message& message) {
    if (closing_ || FThread == nullptr) return;
    // Only the latest pre-calculation counts: a newer one follows an older one's
    // report.
    if (TagCalculation(message.lparam) != latest_calculation_) return;
    const bool preview = TagPreview(message.lparam);
    calculating_ = false;
    if (preview) layers_ready_ = true;
    EnableControls(true);
    FPreviewEnabled = true;
    if (preview) {
        StartPreview();
    } else {
        StartFinal();
    }
}

void TfrmTessel::ProcessingDone(const ui::Message& message) {
    if (closing_ || FThread == nullptr) return;
    if (TagPreview(message.lparam)) {
        // A preview that ends after OK was pressed is of no use any more; the preview
        // window stays disabled while the whole image is processed.
        if (final_running_) return;
        FPreview->SetEnabled(true);
        ShowPreviewPicture();
        if (!calculating_) FStatus->Hide();
        return;
    }
    FPreview->SetEnabled(true);
    const host::HostImage& host_image = Image();
    FFinalData->CopyAndConvertToImage(host_image.outData, 0, 0, ImageContainer->Width() - 1,
                                      ImageContainer->Height() - 1, host_image.PS_Width,
                                      host_image.PS_Height, host_image.BPP,
                                      host_image.OutputStride());
    ui::EndWorker(FThread);
    ui::SaveSettingsShowingErrors([this] { SaveSettings(); });
    SetModalResult(ui::kModalResultOk);
}

void TfrmTessel::ShowPreviewPicture() {
    ShowWorkerPicture(*FThread, FImageSection, picture_, *FPreview);
}

void TfrmTessel::TaskFailed(const ui::Message& message) {
    if (closing_ || FThread == nullptr) return;
    const bool calculation = message.wparam == 0;
    // A pre-calculation that a newer one has replaced no longer matters.
    if (calculation && TagCalculation(message.lparam) != latest_calculation_) return;
    if (calculation) calculating_ = false;
    const bool final_run = !TagPreview(message.lparam);
    // The worker has dropped its layers; the next slider change builds them
    // again.
    layers_ready_ = false;
    if (final_run) {
        final_running_ = false;
        FFinalData.reset();
    }
    FStatus->Hide();
    FPreview->SetEnabled(true);
    if (!calculating_) {
        EnableControls(true);
        FPreviewEnabled = true;
    }
    platform::ShowErrorMessage(final_run ? "There is not enough memory to sharpen the "
                                           "whole image. The image has not "
                                           "been changed."
                                         : "There is not enough memory to calculate "
                                           "the preview. Move a slider to try "
                                           "again.");
}

// Track bars and edits back to their defaults (each moved track bar starts a
// preview), and the filter back to "Lorentzian"; a filter that changes builds
// the layers again, so the preview keeps showing what OK would produce.
void TfrmTessel::ResetAdjustments() {
    const std::array<ui::TTrackEditPair*, 6> pairs = Pairs();
    bool edit_only_change = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        ui::TTrackEditPair& pair = *pairs[i];
        const std::int32_t position = StoredDefault(kPairKeys[i]);
        // Only a bar that moves starts a preview here.
        pair.Track().SetPosition(position);
        // A fraction typed into an edit whose track bar already stood at the
        // default.
        const std::string before = pair.Edit().Caption();
        pair.Edit().SetFloatValue(pair.ValueOf(position));
        edit_only_change = edit_only_change || pair.Edit().Caption() != before;
    }
    const std::int32_t default_item = StoredDefault(kFilterKey);
    const bool filter_changed = cmbFilter.ItemIndex() != default_item;
    cmbFilter.SetItemIndex(default_item);
    if (filter_changed) {
        PreCalculate(true);
    } else if (edit_only_change) {
        StartPreview();
    }
}

void TfrmTessel::LoadSettings() {
    FPreviewEnabled = false;
    try {
        ui::LoadSettingsTable(kSettingsSection, kTesselSettings, SettingControls());
    } catch (...) {
        // An unreadable settings file leaves the defaults.
    }
    FPreviewEnabled = true;
}

void TfrmTessel::SaveSettings() {
    ui::SaveSettingsTable(kSettingsSection, kTesselSettings, SettingControls());
}

}  // namespace corvex::tessel
