// The worker protocol every engine thread follows.
//
// A worker owns a thread (created on the first Start, so a worker that is never started
// never runs) and a manual-reset event, not signalled at first; signalled means "work
// requested". The thread body names the thread, then until told to terminate: waits for
// the event and runs one task, resetting the event before or after the task:
// - ResetOrder::kAfterTask, one worker per job: the dialog calls Start once, the task
//   posts its "done" message, and the done handler ends the worker.
// - ResetOrder::kBeforeTask, one worker per dialog: a Start while a task runs makes the
//   worker run the task once more afterwards with the fields as they are then.
// Ending (EndAndWait, also done by the destructor): set the terminate flag, Start to wake
// the thread from its wait, and join it. Without the wake-up a waiting worker would
// never see the request.
//
// Workers never touch widgets: they report through Sink(), whose Post goes to every open
// form (PostToAllForms) and whose Terminated reads the terminate flag.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "image/job_sink.h"

namespace corvex::ui {

// A manual-reset event: stays signalled until Reset.
class ManualResetEvent {
  public:
    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until signalled; returns false after `timeout_ms` (0xFFFFFFFF: no limit).
    bool Wait(std::uint32_t timeout_ms);

  private:
    mutable std::mutex mutex_;
    std::condition_variable signalled_;
    bool set_ = false;
};

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

class TWorkerThread {
  public:
    enum class ResetOrder : std::uint8_t { kBeforeTask, kAfterTask };

    TWorkerThread(std::string thread_name, ResetOrder order);
    // Ends the thread (terminate, wake, wait) if it still runs. Derived classes whose
    // DoTask uses their own members must call EndAndWait() in their destructor.
    virtual ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Signals the event; launches the thread on the first call.
    void Start();
    // Resets the event.
    void Stop();
    // True while the event is signalled.
    bool Active() const;
    // Waits for the event up to FWaitTime; true when signalled and not told to terminate.
    bool WaitForSignal();

    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    // Waits for the thread to end (returns at once if it never started).
    void WaitFor();
    // Terminate, Start (wake), WaitFor.
    void EndAndWait();

    // Posts to every open form; Terminated() is this worker's terminate flag.
    JobSink& Sink() { return sink_; }

    std::uint32_t FWaitTime = kInfinite;

  protected:
    // One task; runs on the worker thread. Exceptions are caught by the thread body,
    // written to the debugger output and end nothing but the task.
    virtual void DoTask() = 0;
    // Runs on the worker thread after the loop (free work planes, preview bitmap).
    virtual void Cleanup() {}

  private:
    class WorkerSink final : public JobSink {
      public:
        explicit WorkerSink(const TWorkerThread& owner) : owner_(owner) {}
        void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override;
        bool Terminated() const override { return owner_.Terminated(); }

      private:
        const TWorkerThread& owner_;
    };

    void Run();

    std::string thread_name_;
    ResetOrder order_;
    ManualResetEvent event_;
    std::atomic<bool> terminated_{false};
    std::mutex thread_mutex_;
    std::thread thread_;
    WorkerSink sink_{*this};
};

}  // namespace corvex::ui
