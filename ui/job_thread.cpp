/*
 * Runs one job per task and turns anything the job throws into a kept failure. DoTask clears the
 * flag and reason, calls RunJob and, on an exception, stores the reason under failure_mutex_ and
 * posts kMsgJobFailed unless the thread was terminated. Failed and FailureReason read the same two
 * fields under that mutex.
 */
#include "ui/job_thread.h"

#include <exception>
#include <new>
#include <utility>

#include "platform/messages.h"
#include "ui/message_numbers.h"

namespace corvex::ui {

std::string FailureReasonOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

TJobThread::TJobThread(std::string thread_name, ResetOrder order)
    : TWorkerThread(std::move(thread_name), order) {}

bool TJobThread::Failed() const {
    std::lock_guard lock(failure_mutex_);
    return failed_;
}

std::string TJobThread::FailureReason() const {
    std::lock_guard lock(failure_mutex_);
    return failure_reason_;
}

void TJobThread::DoTask() {
    {
        // Cleared before RunJob, so a thread reused between jobs reports only the latest job.
        std::lock_guard lock(failure_mutex_);
        failed_ = false;
        failure_reason_.clear();
    }
    std::string reason;
    try {
        RunJob();
        return;
    } catch (...) {
        // The reason is built inside the handler, where current_exception still refers to the
        // thrown object.
        reason = FailureReasonOf(std::current_exception());
    }
    platform::DebugOutput("job failed: " + reason);
    {
        std::lock_guard lock(failure_mutex_);
        failed_ = true;
        failure_reason_ = reason;
    }
    // A job that was asked to stop may fail on the way out; nobody waits for its report.
    if (!Terminated()) Sink().Post(kMsgJobFailed, 0, 0);
}

}  // namespace corvex::ui
