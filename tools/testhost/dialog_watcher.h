// A thread that watches this process's top-level windows while the plug-in runs. Message
// boxes (dialog class "#32770") block the host's thread under Wine; the watcher records their
// caption and text and presses OK. Further handlers (a driver that operates the plug-in's
// dialog by widget name) plug in through AddHandler.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvex::testhost {

class DialogWatcher {
public:
    // Called on the watcher thread for each visible top-level window of this process, every
    // poll; returns true when it dealt with the window (later handlers are skipped).
    using Handler = std::function<bool(HWND window)>;

    explicit DialogWatcher(bool press_ok);
    ~DialogWatcher();
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    // Handlers added after construction run before the message-box handler.
    void AddHandler(Handler handler);

    // Message boxes seen since the last call, as "caption|text", oldest first.
    std::vector<std::string> TakeMessages();

    // Class names of the windows (top-level and their children) seen since the last call, so
    // the host can check after unloading a plug-in that it unregistered its classes.
    std::set<std::wstring> TakeWindowClasses();

private:
    void Loop();
    bool HandleMessageBox(HWND window);

    bool press_ok_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Handler> handlers_;
    std::vector<std::string> messages_;
    std::set<HWND> seen_;
    std::set<std::wstring> classes_;
    std::thread thread_;
};

}  // namespace corvex::testhost
