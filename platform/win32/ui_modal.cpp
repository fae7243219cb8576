/*
 * Runs a dialog's modal message loop. First it disables every enabled, visible window of the
 * current thread that has no widget name, and remembers each one it disabled. It then pumps
 * messages until `done()` is true or the queue ends, sending messages for tagged windows through
 * IsDialogMessageW first. Afterwards it re-enables only the windows it recorded and posts any
 * WM_QUIT again. WakeModalLoop posts a null message so a blocked GetMessageW returns and `done()`
 * is checked again.
 */
#include "platform/win32/ui_modal.h"

#include "platform/win32/ui_module.h"
#include "platform/win32/ui_names.h"

#include <vector>

namespace corvex::platform::win32 {
namespace {

struct Disabled {
    HWND form;
    std::vector<HWND> windows;
};

// Only windows this callback disables are recorded, so a host window that was already disabled
// stays disabled after the loop.
BOOL CALLBACK DisableForeign(HWND window, LPARAM data) {
    auto& disabled = *reinterpret_cast<Disabled*>(data);
    if (window != disabled.form && !HasWidgetName(window) && IsWindowEnabled(window) &&
        IsWindowVisible(window)) {
        EnableWindow(window, FALSE);
        disabled.windows.push_back(window);
    }
    return TRUE;
}

}  // namespace

bool RunModalLoop(HWND form, const std::function<bool()>& done) {
    ActivationScope scope;
    Disabled disabled{form, {}};
    EnumThreadWindows(GetCurrentThreadId(), DisableForeign, reinterpret_cast<LPARAM>(&disabled));

    bool quit = false;
    WPARAM quit_code = 0;
    MSG message;
    while (!done()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 on error; only WM_QUIT carries an exit code in
        // wParam, so an error posts quit code 0.
        if (got == 0 || got == -1) {
            quit = true;
            quit_code = got == 0 ? message.wParam : 0;
            break;
        }
        HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root != nullptr && HasWidgetName(root) && IsDialogMessageW(root, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // Re-enable the host before our window goes, so activation returns to the host.
    for (HWND window : disabled.windows)
        if (IsWindow(window)) EnableWindow(window, TRUE);
    if (quit) PostQuitMessage(static_cast<int>(quit_code));
    return !quit;
}

void WakeModalLoop(HWND form) {
    if (form != nullptr) PostMessageW(form, WM_NULL, 0, 0);
}

}  // namespace corvex::platform::win32
