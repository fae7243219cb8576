/*
 * Implements the manual-reset event and the worker loop built on it. Start signals the event and
 * launches the thread only once; Run waits for the signal, resets it before or after DoTask
 * according to the reset order, and after the terminate flag is seen runs Cleanup. EndAndWait sets
 * the flag, wakes a waiting thread and joins it.
 */
#include "ui/worker_thread.h"

#include <chrono>
#include <exception>
#include <utility>

#include "platform/messages.h"
#include "platform/ui_backend.h"
#include "ui/form.h"

namespace corvex::ui {

void ManualResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    // Notifying after the lock is released keeps woken waiters from blocking on the mutex; all
    // waiters wake because the event stays set.
    signalled_.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool ManualResetEvent::Wait(std::uint32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    if (timeout_ms == kInfinite) {
        // The predicate absorbs spurious wake-ups and returns at once if the event is already set.
        signalled_.wait(lock, [this] { return set_; });
        return true;
    }
    return signalled_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                               [this] { return set_; });
}

TWorkerThread::TWorkerThread(std::string thread_name, ResetOrder order)
    : thread_name_(std::move(thread_name)), order_(order) {}

TWorkerThread::~TWorkerThread() { EndAndWait(); }

void TWorkerThread::Start() {
    event_.Set();
    std::lock_guard lock(thread_mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void TWorkerThread::Stop() { event_.Reset(); }

bool TWorkerThread::Active() const { return event_.IsSet(); }

bool TWorkerThread::WaitForSignal() { return event_.Wait(FWaitTime) && !Terminated(); }

void TWorkerThread::WaitFor() {
    std::thread thread;
    {
        std::lock_guard lock(thread_mutex_);
        // Moving the thread out under the lock lets only one caller join it; a later WaitFor finds
        // an empty thread and returns at once.
        thread = std::move(thread_);
    }
    if (thread.joinable()) thread.join();
}

void TWorkerThread::EndAndWait() {
    Terminate();
    // Wake the thread only if it exists; a worker never started has nothing to end.
    bool running;
    {
        std::lock_guard lock(thread_mutex_);
        running = thread_.joinable();
    }
    if (running) event_.Set();
    WaitFor();
}

void TWorkerThread::Run() {
    platform::SetCurrentThreadName(thread_name_);
    while (!Terminated()) {
        // A timeout, or a wake-up meant for termination, goes back to the Terminated check without
        // running a task.
        if (!WaitForSignal()) continue;
        try {
            // Resetting first means a Start during DoTask leaves the event set, so the loop runs
            // the task again.
            if (order_ == ResetOrder::kBeforeTask) {
                Stop();
                DoTask();
            } else {
                DoTask();
                Stop();
            }
        } catch (const std::exception& error) {
            platform::DebugOutput(thread_name_ + ": task failed: " + error.what());
            // A failed task still resets the event, so it is not rerun until the next Start.
            Stop();
        } catch (...) {
            platform::DebugOutput(thread_name_ + ": task failed");
            Stop();
        }
    }
    try {
        Cleanup();
    } catch (...) {
        platform::DebugOutput(thread_name_ + ": clean-up failed");
    }
    platform::DebugOutput(thread_name_ + " ended");
}

void TWorkerThread::WorkerSink::Post(std::uint32_t message, std::intptr_t wparam,
                                     std::intptr_t lparam) {
    PostToAllForms(message, wparam, lparam);
}

}  // namespace corvex::ui
