/*
 * Tests TWorkerThread through a subclass whose task posts progress and done messages to the
 * dialog's sink and can block on an event until the test releases it. The fixture's dialog records
 * the first parameter of each message, and the driver pumps messages until a condition holds.
 * Cases cover one worker per job ended from its own done handler, and a worker reused per dialog
 * where starts during a task collapse into one more run. Others cover ending workers that are idle
 * or never started, and termination while a task runs.
 */
#include "ui/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "ui/form.h"
#include "ui/test_driver.h"

namespace corvex::ui {
namespace {

// Message ids shared by the worker's Post calls and the dialog's OnMessage handlers.
constexpr std::uint32_t kProgress = 0x8009;
constexpr std::uint32_t kDone = 0x8006;

// A worker whose task reports progress and "done" through its sink, then optionally
// blocks until released, so tests can start it again while a task runs.
class CountingWorker : public TWorkerThread {
  public:
    explicit CountingWorker(ResetOrder order) : TWorkerThread("Counting Thread", order) {}
    ~CountingWorker() override { EndAndWait(); }

    std::atomic<int> parameter{0};
    std::atomic<int> tasks{0};
    std::atomic<int> cleanups{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    ManualResetEvent release;

  protected:
    void DoTask() override {
        // The parameter is read once at the start, so a later store only counts for the next run;
        // the done message carries this copy.
        const int seen = parameter.load();
        for (int percent = 0; percent <= 100; percent += 50) Sink().Post(kProgress, percent, 0);
        // holding tells the test that the task has reached the wait, so it can start or terminate
        // the worker while the task is still inside.
        if (hold.load()) {
            holding = true;
            release.Wait(kInfinite);
            holding = false;
        }
        ++tasks;
        Sink().Post(kDone, seen, 0);
    }
    void Cleanup() override { ++cleanups; }
};

class WorkerTest : public ::testing::Test {
  protected:
    WorkerTest() {
        dialog.Show();
        dialog.OnMessage(kDone, [this](const Message& m) { done.push_back(m.WParamInt()); });
        dialog.OnMessage(kProgress,
                         [this](const Message& m) { progress.push_back(m.WParamInt()); });
    }
    Form dialog{nullptr, "frmWorkerDialog"};
    testing::Driver driver;
    std::vector<int> done;
    std::vector<int> progress;
};

TEST_F(WorkerTest, OneWorkerPerJobRunsOnceAndEndsFromTheDoneHandler) {
    for (int job = 0; job < 20; ++job) {
        auto worker = std::make_unique<CountingWorker>(TWorkerThread::ResetOrder::kAfterTask);
        worker->parameter = job;
        bool ended = false;
        // Registering kDone again replaces the fixture's handler, as the final count of 20 entries
        // rather than 40 shows.
        dialog.OnMessage(kDone, [&](const Message& m) {
            done.push_back(m.WParamInt());
            // The done handler: terminate, wake, wait, forget.
            worker->EndAndWait();
            ended = true;
        });
        worker->Start();
        ASSERT_TRUE(driver.PumpUntil([&] { return ended; })) << "job " << job;
        EXPECT_EQ(worker->tasks, 1);
        EXPECT_EQ(worker->cleanups, 1);
        worker.reset();
    }
    ASSERT_EQ(done.size(), 20u);
    for (int job = 0; job < 20; ++job) EXPECT_EQ(done[static_cast<std::size_t>(job)], job);
}

TEST_F(WorkerTest, ProgressArrivesInOrderBeforeDone) {
    CountingWorker worker(TWorkerThread::ResetOrder::kAfterTask);
    worker.Start();
    ASSERT_TRUE(driver.PumpUntil([&] { return !done.empty(); }));
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
}

TEST_F(WorkerTest, OneWorkerPerDialogRerunsAStartDuringATaskWithTheNewFields) {
    // With kBeforeTask the start request is reset before DoTask runs, so Active() is false while
    // the task holds and true again after any Start made during it.
    CountingWorker worker(TWorkerThread::ResetOrder::kBeforeTask);
    worker.hold = true;
    worker.parameter = 1;
    worker.Start();
    ASSERT_TRUE(driver.PumpUntil([&] { return worker.holding.load(); }));
    EXPECT_FALSE(worker.Active());  // reset before the task
    // Slider moves while the task runs: only the last fields count, one more run.
    worker.parameter = 2;
    // Two starts during one task give one more run, and that run sees parameter 3, so done ends as
    // {1, 3}.
    worker.Start();
    worker.parameter = 3;
    worker.Start();
    EXPECT_TRUE(worker.Active());
    worker.hold = false;
    worker.release.Set();
    ASSERT_TRUE(driver.PumpUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(done, (std::vector<int>{1, 3}));
    // Back in its wait; ending needs the wake-up, which EndAndWait gives.
    ASSERT_TRUE(driver.PumpUntil([&] { return !worker.Active(); }));
    worker.EndAndWait();
    EXPECT_EQ(worker.tasks, 2);
    EXPECT_EQ(worker.cleanups, 1);
}

TEST_F(WorkerTest, EndingAWorkerThatWaitsOrNeverRanDoesNotHang) {
    {
        CountingWorker never_started(TWorkerThread::ResetOrder::kBeforeTask);
        EXPECT_FALSE(never_started.Active());
    }  // destructor: nothing to wake
    CountingWorker worker(TWorkerThread::ResetOrder::kBeforeTask);
    worker.Start();
    ASSERT_TRUE(driver.PumpUntil([&] { return done.size() == 1; }));
    ASSERT_TRUE(driver.PumpUntil([&] { return !worker.Active(); }));
    worker.EndAndWait();
    EXPECT_TRUE(worker.Terminated());
    EXPECT_TRUE(worker.Sink().Terminated());
    worker.EndAndWait();  // a second end is harmless
}

TEST_F(WorkerTest, ClosingWhileATaskRunsWaitsForIt) {
    auto worker = std::make_unique<CountingWorker>(TWorkerThread::ResetOrder::kAfterTask);
    worker->hold = true;
    worker->Start();
    ASSERT_TRUE(driver.PumpUntil([&] { return worker->holding.load(); }));
    worker->Terminate();
    EXPECT_TRUE(worker->Sink().Terminated());  // what the engine polls
    worker->release.Set();
    // This Start after Terminate does not run the task again: tasks stays 1 after WaitFor.
    worker->Start();
    worker->WaitFor();
    EXPECT_EQ(worker->tasks, 1);
    worker.reset();
}

// Wait(0) polls without blocking; once set, the event satisfies any number of waits until Reset
// clears it.
TEST(ManualResetEventTest, StaysSignalledUntilReset) {
    ManualResetEvent event;
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(kInfinite));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(1));
}

}  // namespace
}  // namespace corvex::ui
