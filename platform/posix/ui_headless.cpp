// The headless UI backend: no windows at all. Each UI thread has one in-process queue of
// posted messages and test tasks; peers remember what they were told so tests can check
// it. The widget model in ui/ holds every visible state itself.
#include "platform/ui_headless.h"

#include <langinfo.h>
#include <locale.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/messages.h"
#include "platform/ui_backend.h"

namespace corvex::platform {
namespace {

class HeadlessPeer;

// One queued item: a message for `peer`, or, with peer null, a task; the message fields are unused
// for tasks.
struct QueueEntry {
    HeadlessPeer* peer = nullptr;  // nullptr: a task
    std::uint32_t message = 0;
    std::intptr_t wparam = 0;
    std::intptr_t lparam = 0;
    std::function<void()> task;
};

// Entries in posting order; `arrived` is notified after each push to wake a waiting ProcessOne.
struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<QueueEntry> entries;
};

// Each thread makes its own queue on first call; peers and callers holding the shared_ptr keep it
// alive after the thread exits.
std::shared_ptr<ThreadQueue> CurrentQueue() {
    thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    return queue;
}

// Process-wide simulated screen, guarded by its mutex: by default 1920x1080 at 96 DPI, the work
// area the whole screen, and modal loops give up after 20 s idle.
struct ScreenSettings {
    std::mutex mutex;
    ScreenInfo screen{1920, 1080, 96};
    Bounds work_area{0, 0, 1920, 1080};
    std::chrono::milliseconds modal_idle_timeout{20000};
};

ScreenSettings& Settings() {
    static ScreenSettings settings;
    return settings;
}

// One counter per StateField, with kAppearance as the last enumerator: kCaption = 0 to kAppearance
// = 12 gives 13.
constexpr std::size_t kFieldCount = static_cast<std::size_t>(StateField::kAppearance) + 1;

// Records instead of showing: Update only counts calls per field, Focus does nothing, and the DPI
// starts at the primary screen's. Each peer is bound to the queue of the thread that created it.
class HeadlessPeer final : public NativePeer {
  public:
    HeadlessPeer(const WidgetState& state, PeerClient& client, HeadlessPeer* parent)
        : state_(state), client_(client), parent_(parent), queue_(CurrentQueue()) {
        dpi_ = PrimaryScreen().dpi;
    }

    // Drops every entry still queued for this peer, so ProcessOne never reaches a destroyed peer's
    // client; tasks stay queued.
    ~HeadlessPeer() override {
        std::lock_guard lock(queue_->mutex);
        std::erase_if(queue_->entries, [this](const QueueEntry& e) { return e.peer == this; });
    }

    void Update(StateField field) override { ++update_counts_[static_cast<std::size_t>(field)]; }
    std::int32_t Dpi() const override { return dpi_; }
    void Focus() override {}

    // Always succeeds. Only the queue mutex is touched, so any thread may post; the lock is
    // released before notifying.
    bool Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) {
        {
            std::lock_guard lock(queue_->mutex);
            queue_->entries.push_back(QueueEntry{this, message, wparam, lparam, {}});
        }
        queue_->arrived.notify_all();
        return true;
    }

    // Forms start at their bounds plus the frame's left and top; controls add their bounds to the
    // parent's origin recursively. A dialog at (100, 50) has its client at (103, 76), so a button
    // at (10, 20) in it lies at (113, 96).
    Point ScreenOrigin() const {
        if (state_.kind == WidgetKind::kForm) {
            const FrameExtents frame = FormFrame(state_.form_style);
            return {state_.bounds.left + frame.left, state_.bounds.top + frame.top};
        }
        Point origin = parent_ != nullptr ? parent_->ScreenOrigin() : Point{};
        return {origin.x + state_.bounds.left, origin.y + state_.bounds.top};
    }

    const WidgetState& state_;
    PeerClient& client_;
    HeadlessPeer* parent_;
    std::shared_ptr<ThreadQueue> queue_;
    std::int32_t dpi_ = 96;
    bool in_modal_ = false;
    std::array<std::int32_t, kFieldCount> update_counts_{};
};

// Every NativePeer of this backend comes from CreatePeer, which is what makes the unchecked
// downcast hold.
HeadlessPeer& AsHeadless(NativePeer& peer) { return static_cast<HeadlessPeer&>(peer); }
const HeadlessPeer& AsHeadless(const NativePeer& peer) {
    return static_cast<const HeadlessPeer&>(peer);
}

// Runs the first waiting entry of the calling thread's queue, waiting up to `wait`.
bool ProcessOne(std::chrono::milliseconds wait) {
    const std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    QueueEntry entry;
    {
        std::unique_lock lock(queue->mutex);
        // With the predicate, this returns false only when the wait passes with the queue still
        // empty; a zero wait just checks once.
        if (!queue->arrived.wait_for(lock, wait, [&] { return !queue->entries.empty(); })) {
            return false;
        }
        // Taken out under the lock but run after unlocking, so a handler may post to this same
        // queue without deadlock.
        entry = std::move(queue->entries.front());
        queue->entries.pop_front();
    }
    // Only this thread destroys its peers, so the peer is alive while it runs.
    if (entry.peer == nullptr) {
        if (entry.task) entry.task();
    } else {
        entry.peer->client_.MessageArrived(entry.message, entry.wparam, entry.lparam);
    }
    return true;
}

}  // namespace

// A form's parent is its owner, not a container, so forms get no parent_ and ScreenOrigin starts
// from their own bounds.
std::unique_ptr<NativePeer> CreatePeer(const WidgetState& state, PeerClient& client,
                                       NativePeer* parent) {
    HeadlessPeer* parent_peer = parent != nullptr ? &AsHeadless(*parent) : nullptr;
    return std::make_unique<HeadlessPeer>(state, client,
                                          state.kind == WidgetKind::kForm ? nullptr : parent_peer);
}

bool PostToPeer(NativePeer& form, std::uint32_t message, std::intptr_t wparam,
                std::intptr_t lparam) {
    return AsHeadless(form).Post(message, wparam, lparam);
}

void RunModalLoop(NativePeer& form, const std::function<bool()>& done) {
    HeadlessPeer& peer = AsHeadless(form);
    // Saved and restored so that a nested modal loop on the same form leaves the outer loop's flag
    // intact.
    const bool was_modal = peer.in_modal_;
    peer.in_modal_ = true;
    std::chrono::milliseconds idle_timeout;
    {
        // Read once on entry; a later SetModalIdleTimeout affects only loops started afterwards.
        std::lock_guard lock(Settings().mutex);
        idle_timeout = Settings().modal_idle_timeout;
    }
    while (!done()) {
        // done() is checked before the first message too; a queue idle for the whole timeout ends
        // the loop with a trace line instead of blocking forever.
        if (!ProcessOne(idle_timeout)) {
            DebugOutput("headless modal loop idle for too long; giving up");
            break;
        }
    }
    peer.in_modal_ = was_modal;
}

bool ProcessMessages(std::chrono::milliseconds wait) {
    // Only the first entry is waited for; the rest are taken with a zero wait.
    if (!ProcessOne(wait)) return false;
    // Drain what is waiting, with a bound so that a handler that keeps re-posting cannot
    // keep the caller here forever.
    for (int i = 0; i < 100000 && ProcessOne(std::chrono::milliseconds(0)); ++i) {
    }
    return true;
}

ScreenInfo PrimaryScreen() {
    std::lock_guard lock(Settings().mutex);
    return Settings().screen;
}

Bounds WorkArea(NativePeer* /*form*/) {
    std::lock_guard lock(Settings().mutex);
    return Settings().work_area;
}

// Logical units per style: dialogs and fixed frames have 3 on the sides and bottom and 26 on top
// including the caption, tool windows 22 on top, popups none. A value outside the enum gives
// zeros.
FrameExtents FormFrame(FormStyle style) {
    switch (style) {
        case FormStyle::kDialog:
        case FormStyle::kFixedFrame:
            return {3, 26, 3, 3};
        case FormStyle::kToolWindow:
            return {3, 22, 3, 3};
        case FormStyle::kPopup:
            return {0, 0, 0, 0};
    }
    return {};
}

Point ClientToScreen(NativePeer& control, Point point) {
    const Point origin = AsHeadless(control).ScreenOrigin();
    return {origin.x + point.x, origin.y + point.y};
}

char UserDecimalSeparator() {
    // The user's environment locale, read without touching the process's locale.
    char separator = '.';
    // An empty locale name takes LC_NUMERIC from the environment; any radix other than ',' or '.'
    // keeps the default '.'.
    if (locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, locale);
        if (radix != nullptr && (radix[0] == ',' || radix[0] == '.')) separator = radix[0];
        freelocale(locale);
    }
    return separator;
}

void SetCurrentThreadName(const std::string& name) {
    // Linux limits thread names to 15 characters.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

namespace headless {

// Also resets the work area to the whole new screen, so SetWorkArea must come after it to narrow
// it.
void SetScreen(std::int32_t width, std::int32_t height, std::int32_t dpi) {
    std::lock_guard lock(Settings().mutex);
    Settings().screen = {width, height, dpi};
    Settings().work_area = {0, 0, width, height};
}

void SetWorkArea(const Bounds& area) {
    std::lock_guard lock(Settings().mutex);
    Settings().work_area = area;
}

// The client is told only on a real change, so setting the same DPI again calls DpiChanged no
// second time.
void SetFormDpi(NativePeer& form, std::int32_t dpi) {
    HeadlessPeer& peer = AsHeadless(form);
    if (peer.dpi_ == dpi) return;
    peer.dpi_ = dpi;
    peer.client_.DpiChanged(dpi);
}

// Tasks go to the calling thread's queue, not a peer's, and run in order with the messages there.
void PostTask(std::function<void()> task) {
    const std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    {
        std::lock_guard lock(queue->mutex);
        queue->entries.push_back(QueueEntry{nullptr, 0, 0, 0, std::move(task)});
    }
    queue->arrived.notify_all();
}

// Counts both messages and tasks, of the calling thread's queue only.
std::size_t PendingMessages() {
    const std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    std::lock_guard lock(queue->mutex);
    return queue->entries.size();
}

PeerClient& ClientOf(NativePeer& peer) { return AsHeadless(peer).client_; }

void SetModalIdleTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(Settings().mutex);
    Settings().modal_idle_timeout = timeout;
}

// Number of Update calls for that field since the peer was created.
std::int32_t UpdateCount(const NativePeer& peer, StateField field) {
    return AsHeadless(peer).update_counts_[static_cast<std::size_t>(field)];
}

bool InModalLoop(const NativePeer& form) { return AsHeadless(form).in_modal_; }

}  // namespace headless
}  // namespace corvex::platform
