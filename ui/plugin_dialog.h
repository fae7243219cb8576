// TPluginDialog: what every plug-in dialog has around its own controls.
//
// It holds the host image description (one host::HostImage, the output stride already
// defaulted to the input's), the preview and status windows, and the job states:
//   idle --BeginJob--> running --done message--> FinishJob --> idle (or closed with OK)
//                              --kMsgJobFailed--> the plug-in's message box --> idle
//                              --close----------> the job is stopped and waited for
// A plug-in's dialog derives from TJobDialog<ItsThread> and says only what is its own: its
// controls and their enabling (EnableControls), its settings, how it starts its job, what it
// does with a result, and the message shown when a job fails (JobFailureMessage).
//
// A failure while the dialog prepares itself (FormShow reading the image) closes it with
// Cancel through FailWhilePreparing; RunModal then rethrows it to the entry point, which
// turns std::bad_alloc into the host's memory-full result.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/host_image.h"
#include "platform/messages.h"
#include "platform/ui_backend.h"
#include "ui/dialog_support.h"
#include "ui/form.h"
#include "ui/job_thread.h"
#include "ui/message_numbers.h"
#include "ui/preview_form.h"
#include "ui/status_form.h"

namespace corvex::ui {

class TPluginDialog : public Form {
  public:
    TPluginDialog(std::string name, std::string caption);
    ~TPluginDialog() override;

    // The host's buffers; a zero output stride becomes the input stride.
    void SetHostImage(const host::HostImage& image);
    const host::HostImage& Image() const { return FImage; }

    // ShowModal; then rethrows what made the dialog close while preparing, if anything.
    std::int32_t RunModal();

    std::unique_ptr<TfrmPreview> FPreview;
    std::unique_ptr<TfrmStatus> FStatus;

  protected:
    // Enables or disables OK, Preview and the plug-in's settings (Cancel stays enabled).
    virtual void EnableControls(bool enable) = 0;
    // The text shown when a job failed for `reason`.
    virtual std::string JobFailureMessage(const std::string& reason) const;

    // FormShow's preview step: gives the preview window the image and its display copy,
    // shows it and posts 0x805C, whose handler places and draws it. Returns false when the
    // display copy could not be made; the dialog is then closing as PrepareOrClose does.
    bool ShowPreviewWindow();
    // Runs `prepare`; when it throws, remembers the failure (RunModal rethrows it), closes
    // with Cancel and returns false.
    bool PrepareOrClose(const std::function<void()>& prepare);

    // Status window placed and captioned, controls disabled.
    void EnterRunningState(const std::string& status_caption);
    // Status window reset ("Idle", progress 0) and hidden, controls enabled.
    void EnterIdleState();

    host::HostImage FImage;
    // Set once closing has begun: late job reports are no longer handled.
    bool closing_ = false;

  private:
    std::exception_ptr preparation_failure_;
};

template <class Job>
class TJobDialog : public TPluginDialog {
  public:
    TJobDialog(std::string name, std::string caption)
        : TPluginDialog(std::move(name), std::move(caption)) {
        OnMessage(kMsgJobFailed, [this](const Message&) { JobFailed(); });
    }
    // The job reports to this form and its windows: it ends before they go.
    ~TJobDialog() override { EndWorker(FJob); }

    // The running job, or none.
    std::unique_ptr<Job> FJob;

  protected:
    bool Running() const { return FJob != nullptr; }

    // Takes `job` (its fields set), enters the running state and starts it.
    Job& BeginJob(std::unique_ptr<Job> job, const std::string& status_caption) {
        EnterRunningState(status_caption);
        FJob = std::move(job);
        FJob->Start();
        return *FJob;
    }

    // On the job's done message: ends its thread and hands the job (its results now the
    // dialog's) back, the dialog idle again. Null when there is no job or the dialog is
    // closing: the message came from a job already stopped.
    std::unique_ptr<Job> FinishJob() {
        if (closing_ || FJob == nullptr) return nullptr;
        FJob->EndAndWait();
        std::unique_ptr<Job> job = std::move(FJob);
        EnterIdleState();
        return job;
    }

    // For OnCloseQuery: stops a running job and waits for its thread; shows
    // `stopping_text` in the status window meanwhile when given.
    void StopJobForClosing(const std::string& stopping_text = {}) {
        closing_ = true;
        if (FJob != nullptr && FJob->Active() && !stopping_text.empty()) {
            FStatus->SetProgressString(stopping_text);
            platform::ProcessMessages(std::chrono::milliseconds(0));  // let the text show
        }
        EndWorker(FJob);
    }

  private:
    void JobFailed() {
        const std::unique_ptr<Job> job = FinishJob();
        if (job == nullptr) return;
        platform::ShowErrorMessage(JobFailureMessage(job->FailureReason()));
    }
};

}  // namespace corvex::ui
