/*
 * A thread started by the constructor polls every 50 ms until the destructor sets stop_. Each poll
 * finds this process's visible top-level windows, merges their class names and their children's
 * into classes_, and offers each window to the added handlers in order. A window no handler claims
 * goes to HandleMessageBox, which records a "#32770" dialog once per handle and posts an OK click
 * on every poll while press_ok_ is set. mutex_ guards handlers_, messages_, seen_ and classes_,
 * which the Take methods hand over and clear.
 */
#include "tools/testhost/dialog_watcher.h"

#include <chrono>
#include <iterator>
#include <utility>

#include "platform/win32/text_win32.h"

namespace corvex::testhost {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

std::wstring WindowText(HWND window) {
    wchar_t buffer[4096];
    const int n = GetWindowTextW(window, buffer, static_cast<int>(std::size(buffer)));
    // GetWindowTextW returns 0 for an empty title or on failure; the clamp yields an empty string
    // in both cases.
    return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::wstring ClassName(HWND window) {
    wchar_t buffer[256];
    const int n = GetClassNameW(window, buffer, static_cast<int>(std::size(buffer)));
    return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

BOOL CALLBACK CollectClass(HWND window, LPARAM param) {
    reinterpret_cast<std::set<std::wstring>*>(param)->insert(ClassName(window));
    return TRUE;
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
    auto* text = reinterpret_cast<std::wstring*>(param);
    // Only Static children are joined, one per line, and those with empty text are skipped.
    if (_wcsicmp(ClassName(child).c_str(), L"Static") == 0) {
        const std::wstring t = WindowText(child);
        if (!t.empty()) {
            if (!text->empty()) *text += L"\n";
            *text += t;
        }
    }
    return TRUE;
}

struct Windows {
    DWORD process;
    std::vector<HWND> list;
};

BOOL CALLBACK CollectOwnWindows(HWND window, LPARAM param) {
    auto* windows = reinterpret_cast<Windows*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // Hidden windows are skipped, so their classes are not recorded and no handler sees them.
    if (pid == windows->process && IsWindowVisible(window)) windows->list.push_back(window);
    return TRUE;
}

}  // namespace

DialogWatcher::DialogWatcher(bool press_ok) : press_ok_(press_ok) {
    thread_ = std::thread([this] { Loop(); });
}

DialogWatcher::~DialogWatcher() {
    stop_ = true;
    thread_.join();
}

void DialogWatcher::AddHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
}

std::set<std::wstring> DialogWatcher::TakeWindowClasses() {
    std::lock_guard lock(mutex_);
    return std::exchange(classes_, {});
}

std::vector<std::string> DialogWatcher::TakeMessages() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
}

bool DialogWatcher::HandleMessageBox(HWND window) {
    if (ClassName(window) != L"#32770") return false;
    std::lock_guard lock(mutex_);
    // seen_ keeps an open box from being recorded again on later polls, but the OK click below is
    // still posted on each poll.
    if (seen_.insert(window).second) {
        std::wstring text;
        EnumChildWindows(window, CollectStaticText, reinterpret_cast<LPARAM>(&text));
        messages_.push_back(platform::win32::Narrow(WindowText(window) + L"|" + text));
    }
    if (press_ok_) {
        // The message is posted rather than sent, so the watcher never waits on the thread that
        // owns the box.
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
    }
    return true;
}

void DialogWatcher::Loop() {
    while (!stop_) {
        Windows windows{GetCurrentProcessId(), {}};
        EnumWindows(CollectOwnWindows, reinterpret_cast<LPARAM>(&windows));
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(mutex_);
            // Handlers are copied here and run without the lock, so a handler may call AddHandler
            // or the Take methods.
            handlers = handlers_;
            // Window handles are reused: forget the boxes that are gone.
            std::erase_if(seen_, [](HWND h) { return !IsWindow(h); });
        }
        for (HWND window : windows.list) {
            std::set<std::wstring> classes{ClassName(window)};
            EnumChildWindows(window, CollectClass, reinterpret_cast<LPARAM>(&classes));
            {
                std::lock_guard lock(mutex_);
                // merge moves only names not already in classes_; duplicates stay in the local set
                // and are dropped with it.
                classes_.merge(classes);
            }
            bool handled = false;
            for (const Handler& handler : handlers) {
                if (handler(window)) {
                    handled = true;
                    break;
                }
            }
            // HandleMessageBox takes mutex_ itself, so it must be called with the lock released.
            if (!handled) HandleMessageBox(window);
        }
        // stop_ is checked only after the sleep, so the destructor can wait up to one interval
        // plus a scan.
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace corvex::testhost
