// The dialog backend's entry points on Win32: peers are real windows, posted messages are
// window messages, the modal loop is the thread's message loop.
#include "platform/ui_backend.h"

#include "platform/win32/text_win32.h"
#include "platform/win32/ui_dpi.h"
#include "platform/win32/ui_modal.h"
#include "platform/win32/ui_module.h"
#include "platform/win32/ui_names.h"
#include "platform/win32/ui_peer.h"

#include <windows.h>

namespace corvex::platform {

using win32::Win32Peer;

// The parent must be a Win32Peer or null; the cast is unchecked.
std::unique_ptr<NativePeer> CreatePeer(const WidgetState& state, PeerClient& client,
                                       NativePeer* parent) {
    return std::make_unique<Win32Peer>(state, client, static_cast<Win32Peer*>(parent));
}

// Returns false when the peer has no window yet or posting fails; the message is handled later by
// this thread's message loop.
bool PostToPeer(NativePeer& form, std::uint32_t message, std::intptr_t wparam,
                std::intptr_t lparam) {
    HWND window = static_cast<Win32Peer&>(form).Handle();
    return window != nullptr && PostMessageW(window, message, static_cast<WPARAM>(wparam),
                                             static_cast<LPARAM>(lparam)) != FALSE;
}

// A peer without a window returns at once without ever calling done; otherwise the form is shown
// and brought forward inside the activation scope, which ends before the loop starts.
void RunModalLoop(NativePeer& form, const std::function<bool()>& done) {
    auto& peer = static_cast<Win32Peer&>(form);
    HWND window = peer.Handle();
    if (window == nullptr) return;
    {
        win32::ActivationScope scope;
        if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
        SetActiveWindow(window);
        SetForegroundWindow(window);
    }
    win32::RunModalLoop(window, done);
}

bool ProcessMessages(std::chrono::milliseconds wait) {
    win32::ActivationScope scope;
    // A zero or negative wait only polls. MWMO_INPUTAVAILABLE ends the wait as soon as input is
    // queued, even input already seen, and the loop below then drains everything.
    const DWORD timeout = wait.count() <= 0 ? 0 : static_cast<DWORD>(wait.count());
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    bool any = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is posted again so that an enclosing loop still sees it, and draining stops
        // there.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        any = true;
        // Messages whose root window is a named widget go through IsDialogMessageW first, which
        // handles dialog keys such as Tab and Enter; the rest are translated and dispatched.
        HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root != nullptr && win32::HasWidgetName(root) && IsDialogMessageW(root, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return any;
}

ScreenInfo PrimaryScreen() {
    // Sizes are returned in logical units: a 2880-pixel-wide screen at 144 DPI gives 2880 * 96 /
    // 144 = 1920.
    const RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const UINT dpi = win32::DpiForWindow(nullptr);
    ScreenInfo info;
    info.dpi = static_cast<std::int32_t>(dpi);
    info.width = MulDiv(area.right - area.left, 96, static_cast<int>(dpi));
    info.height = MulDiv(area.bottom - area.top, 96, static_cast<int>(dpi));
    return info;
}

Bounds WorkArea(NativePeer* form) {
    HWND window = form != nullptr ? static_cast<Win32Peer&>(*form).Handle() : nullptr;
    // The monitor nearest the form, or the primary one. If GetMonitorInfoW fails, the whole
    // primary screen is used instead.
    HMONITOR monitor = window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                         : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (GetMonitorInfoW(monitor, &info)) area = info.rcWork;
    // Converted with the form's own DPI, so the same work area reads smaller on a form at a higher
    // DPI.
    const int dpi = form != nullptr ? form->Dpi() : static_cast<int>(win32::DpiForWindow(nullptr));
    return {MulDiv(area.left, 96, dpi), MulDiv(area.top, 96, dpi),
            MulDiv(area.right - area.left, 96, dpi), MulDiv(area.bottom - area.top, 96, dpi)};
}

FrameExtents FormFrame(FormStyle style) {
    DWORD bits = WS_POPUP;
    DWORD ex = 0;
    switch (style) {
        case FormStyle::kDialog:
            bits |= WS_CAPTION | WS_SYSMENU;
            ex = WS_EX_DLGMODALFRAME;
            break;
        case FormStyle::kFixedFrame:
            bits |= WS_CAPTION;
            ex = WS_EX_DLGMODALFRAME;
            break;
        case FormStyle::kToolWindow:
            bits |= WS_CAPTION;
            ex = WS_EX_TOOLWINDOW;
            break;
        case FormStyle::kPopup:
            break;
    }
    // A zero client rectangle grown by AdjustWindowRectEx has negative left and top, so negating
    // them gives the border widths. A plain WS_POPUP has no frame and gives zero.
    RECT rect{0, 0, 0, 0};
    AdjustWindowRectEx(&rect, bits, FALSE, ex);
    // At the screen's resolution; expressed in logical units.
    const int dpi = static_cast<int>(win32::DpiForWindow(nullptr));
    return FrameExtents{MulDiv(-rect.left, 96, dpi), MulDiv(-rect.top, 96, dpi),
                        MulDiv(rect.right, 96, dpi), MulDiv(rect.bottom, 96, dpi)};
}

Point ClientToScreen(NativePeer& control, Point point) {
    auto& peer = static_cast<Win32Peer&>(control);
    // The round trip through pixels can shift a point by one logical unit at DPIs that are not
    // multiples of 96.
    POINT pixels{peer.ToPixels(point.x), peer.ToPixels(point.y)};
    if (peer.Handle() != nullptr) ::ClientToScreen(peer.Handle(), &pixels);
    return Point{peer.ToLogical(pixels.x), peer.ToLogical(pixels.y)};
}

char UserDecimalSeparator() {
    wchar_t separator[8] = {};
    // Only a comma is passed through; any other locale separator, or a failed lookup, gives '.'.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 0 &&
        separator[0] == L',')
        return ',';
    return '.';
}

void SetCurrentThreadName(const std::string& name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // Looked up once per process. On systems without SetThreadDescription the call does nothing.
    static const auto set_description =
        reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description != nullptr) set_description(GetCurrentThread(), win32::Widen(name).c_str());
}

}  // namespace corvex::platform
