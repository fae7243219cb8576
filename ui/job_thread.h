// TJobThread: a worker whose task is one engine job, with the one failure contract every
// plug-in follows.
//
// An engine reports failure by throwing (std::bad_alloc when a plane cannot be allocated,
// any std::exception otherwise); a job stopped on request simply returns. The thread
// catches what the job throws, keeps its reason and, unless it was asked to stop, posts
// kMsgJobFailed to the forms; the dialog then ends the thread, shows its own clear message
// and returns to idle (TPluginDialog does all of this). Nothing else reports a failure: no
// result codes, no flags beside the results.
//
// Both worker usages run on it: one thread per job (ResetOrder::kAfterTask, the default)
// and one thread per dialog that keeps cached work between jobs (kBeforeTask).
#pragma once

#include <exception>
#include <mutex>
#include <string>

#include "ui/worker_thread.h"

namespace corvex::ui {

class TJobThread : public TWorkerThread {
  public:
    explicit TJobThread(std::string thread_name, ResetOrder order = ResetOrder::kAfterTask);

    // True when the last job threw; its reason ("not enough memory" for std::bad_alloc).
    bool Failed() const;
    std::string FailureReason() const;

  protected:
    // The job; throws on failure. Runs on the worker thread.
    virtual void RunJob() = 0;

  private:
    void DoTask() final;

    mutable std::mutex failure_mutex_;
    bool failed_ = false;
    std::string failure_reason_;
};

// The reason kept for an exception: its what(), or "not enough memory" for bad_alloc.
std::string FailureReasonOf(const std::exception_ptr& error);

}  // namespace corvex::ui
