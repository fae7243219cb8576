/*
 * Runs a blocking parallel loop on one lazily created pool of helper threads, which the calling
 * thread joins as a worker. ParallelFor decides whether a loop stays on the caller and picks the
 * chunk size. Pool::Run publishes the loop under mutex_ and wakes the helpers, then every
 * participant pulls chunks from the atomic next_ counter until the range is used up. run_mutex_
 * lets only one caller's loop use the pool at a time, and Stop and set_threads wait for a running
 * loop before acting. t_inside_loop marks threads that are already running a band, so any loop
 * they start runs inline.
 */
#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvex {
namespace {

thread_local bool t_inside_loop = false;

// Marks the current thread as running a band, so nested loops stay on it.
class InsideLoopScope {
  public:
    // Saves the previous value so that a nested scope restores true on exit instead of clearing
    // the flag for the outer band.
    InsideLoopScope() : was_inside_(std::exchange(t_inside_loop, true)) {}
    ~InsideLoopScope() { t_inside_loop = was_inside_; }
    InsideLoopScope(const InsideLoopScope&) = delete;
    InsideLoopScope& operator=(const InsideLoopScope&) = delete;

  private:
    bool was_inside_;
};

// One loop at a time is shared out: the caller publishes it, sleeping workers wake,
// everyone takes chunks from an atomic counter until none are left.
class Pool {
  public:
    Pool() : threads_(DefaultThreads()) {}

    ~Pool() { Stop(); }

    void Stop() {
        // Taking run_mutex_ waits for any running loop, so workers are never joined while a loop
        // still counts on them.
        std::lock_guard busy(run_mutex_);
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        wake_.notify_all();
        for (auto& worker : workers_) worker.join();
        workers_.clear();
        std::lock_guard lock(mutex_);
        // Cleared again so that threads started by a later StartWorkers do not quit at once.
        quitting_ = false;
    }

    int threads() const { return threads_.load(); }

    void set_threads(int threads) {
        std::lock_guard busy(run_mutex_);
        threads_ = std::max(1, threads);
    }

    void Run(std::int64_t count, std::int64_t chunk,
             const std::function<void(std::int64_t, std::int64_t)>& body) {
        // try_to_lock makes a call that arrives during another thread's loop run inline instead of
        // waiting for the pool.
        std::unique_lock busy(run_mutex_, std::try_to_lock);
        const std::int64_t chunks = (count + chunk - 1) / chunk;
        // Never wakes more helpers than there are chunks beyond one for the caller: count 100 with
        // chunk 30 gives 4 chunks, so with 8 threads there are min(7, 3) = 3 helpers.
        const int helpers = std::min<std::int64_t>(threads_.load() - 1, chunks - 1);
        if (!busy.owns_lock() || helpers <= 0) {
            RunInline(count, body);
            return;
        }
        // Workers persist between loops and are only added here; wanted_ limits how many of them
        // take part in this loop.
        StartWorkers(helpers);
        {
            std::lock_guard lock(mutex_);
            body_ = &body;
            count_ = count;
            chunk_ = chunk;
            next_.store(0);
            error_ = nullptr;
            active_ = helpers;
            wanted_ = helpers;
            // The new generation is what wakes workers, and each worker records it so that it
            // joins a given loop at most once.
            ++generation_;
        }
        wake_.notify_all();
        WorkOnChunks();
        std::unique_lock lock(mutex_);
        // body_ points at the caller's std::function, so Run must not return before every helper
        // has left WorkOnChunks.
        done_.wait(lock, [&] { return active_ == 0; });
        body_ = nullptr;
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

  private:
    static int DefaultThreads() {
        return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }

    static void RunInline(std::int64_t count,
                          const std::function<void(std::int64_t, std::int64_t)>& body) {
        InsideLoopScope scope;
        body(0, count);
    }

    void StartWorkers(int wanted) {
        while (static_cast<int>(workers_.size()) < wanted) {
            workers_.emplace_back([this] { WorkerLoop(); });
        }
    }

    void WorkOnChunks() {
        InsideLoopScope scope;
        for (;;) {
            // fetch_add can push next_ past count_; any begin at or past the end stops this
            // participant.
            const std::int64_t begin = next_.fetch_add(chunk_);
            if (begin >= count_) break;
            const std::int64_t end = std::min(count_, begin + chunk_);
            try {
                (*body_)(begin, end);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!error_) error_ = std::current_exception();
                // Moving next_ to the end makes every participant's next fetch stop, so chunks not
                // yet taken are skipped once the first exception is recorded.
                next_.store(count_);
            }
        }
    }

    void WorkerLoop() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            // Workers beyond the wanted count keep sleeping through the new generation until a
            // later loop wants them.
            wake_.wait(lock, [&] { return quitting_ || (generation_ != seen && wanted_ > 0); });
            if (quitting_) return;
            seen = generation_;
            --wanted_;
            lock.unlock();
            WorkOnChunks();
            lock.lock();
            // The last helper to finish wakes the caller waiting in Run.
            if (--active_ == 0) done_.notify_one();
        }
    }

    std::atomic<int> threads_;
    std::mutex run_mutex_;  // held by the thread whose loop the pool is serving
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> workers_;
    const std::function<void(std::int64_t, std::int64_t)>* body_ = nullptr;
    std::int64_t count_ = 0;
    std::int64_t chunk_ = 1;
    std::atomic<std::int64_t> next_{0};
    std::exception_ptr error_;
    int active_ = 0;
    int wanted_ = 0;
    std::uint64_t generation_ = 0;
    bool quitting_ = false;
};

// Never destroyed: a destructor would join threads while a DLL is being detached, under the
// system's loader lock, which those threads need in order to end. Plug-ins stop the helpers
// explicitly instead, and a process that exits simply takes them down.
Pool& SharedPool() {
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

void ParallelFor(std::int64_t count, std::int64_t min_chunk,
                 const std::function<void(std::int64_t, std::int64_t)>& body) {
    if (count <= 0) return;
    min_chunk = std::max<std::int64_t>(1, min_chunk);
    // Nested loops, and loops no larger than one chunk, run entirely on the caller.
    if (t_inside_loop || count <= min_chunk) {
        InsideLoopScope scope;
        body(0, count);
        return;
    }
    Pool& pool = SharedPool();
    // Several chunks per thread even out uneven bands without much scheduling cost.
    const std::int64_t per_thread = count / (std::int64_t{pool.threads()} * 4);
    pool.Run(count, std::max(min_chunk, per_thread), body);
}

void ParallelForRows(std::int64_t height, std::int64_t min_pixels_per_task, std::int64_t width,
                     const std::function<void(std::int64_t, std::int64_t)>& body) {
    const std::int64_t row_pixels = std::max<std::int64_t>(1, width);
    // Rounds the row count up: width 1000 with 16384 pixels per task gives 17 rows per band; a
    // width of zero or less counts as 1.
    const std::int64_t min_rows = (std::max<std::int64_t>(1, min_pixels_per_task) + row_pixels - 1) /
                                  row_pixels;
    ParallelFor(height, min_rows, body);
}

int ParallelThreadCount() { return SharedPool().threads(); }

void SetParallelThreadCount(int threads) { SharedPool().set_threads(threads); }

void StopParallelWorkers() { SharedPool().Stop(); }

}  // namespace corvex
