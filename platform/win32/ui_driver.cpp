/*
 * Acts on named controls as a user would, for tests. Each action finds the window by widget name,
 * checks through Usable that it is present, visible and enabled, then sends the messages the
 * control or its parent would get from real input. It returns an empty string on success, or an
 * error text. Sends go through SendMessageTimeoutW, so a window that does not answer makes the
 * call return 0 instead of blocking. Close, PostKey and CloseAllForms post instead, and return
 * before the window reacts.
 */
#include "platform/win32/ui_driver.h"

#include "platform/win32/text_win32.h"
#include "platform/win32/ui_names.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

namespace corvex::platform::win32::driver {
namespace {

// Per-message limit of 10 s; the result stays 0 when it expires or the send fails.
constexpr UINT kSendTimeoutMs = 10000;

LRESULT Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, kSendTimeoutMs, &result);
    return static_cast<LRESULT>(result);
}

std::wstring ClassOf(HWND window) {
    wchar_t buffer[64];
    // Class names longer than 63 characters are cut short, and a failure gives an empty name.
    const int length = GetClassNameW(window, buffer, 64);
    return std::wstring(buffer, length > 0 ? length : 0);
}

bool IsClass(HWND window, const wchar_t* name) {
    return lstrcmpiW(ClassOf(window).c_str(), name) == 0;
}

std::string TextOf(HWND window) {
    const LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
    // One extra slot for the terminator. The string is cut back to the count actually copied, so a
    // text shorter than the reported length leaves no trailing zeros; a timed-out length of 0
    // gives an empty string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return Narrow(text);
}

// Finds a control and checks that a person could use it now.
HWND Usable(const std::string& name, std::string& error) {
    // The checks run in order (missing, hidden, disabled) and the first failure is reported.
    // `error` must be empty on entry, or a found window is still refused.
    HWND window = FindWidget(name);
    if (window == nullptr) {
        error = name + " not found";
    } else if (!IsWindowVisible(window)) {
        error = name + " is hidden";
    } else if (!IsWindowEnabled(window)) {
        error = name + " is disabled";
    }
    return error.empty() ? window : nullptr;
}

std::string Char(HWND window, wchar_t character) {
    // An lparam of 1 means a repeat count of 1.
    Send(window, WM_CHAR, character, 1);
    return {};
}

// Each coordinate keeps only its low 16 bits, so negative values survive as two's complement
// words.
LPARAM Point(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace

bool Visible(const std::string& name) {
    HWND window = FindWidget(name);
    return window != nullptr && IsWindowVisible(window);
}

ControlState Read(const std::string& name) {
    ControlState state;
    HWND window = FindWidget(name);
    // A control that is not found comes back as the default state with found false. The rectangle
    // is in screen pixels.
    if (window == nullptr) return state;
    state.found = true;
    state.visible = IsWindowVisible(window) != FALSE;
    state.enabled = IsWindowEnabled(window) != FALSE;
    RECT rect{};
    GetWindowRect(window, &rect);
    state.left = rect.left;
    state.top = rect.top;
    state.width = rect.right - rect.left;
    state.height = rect.bottom - rect.top;
    state.text = TextOf(window);
    state.form = WidgetName(GetAncestor(window, GA_ROOT));
    // A button's kind comes from its style type. Owner-drawn buttons are reported as "speed", and
    // they count as down (value 1) when the down property equals 2.
    if (IsClass(window, L"Button")) {
        const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
        const bool check = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                           type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
                           type == BS_3STATE || type == BS_AUTO3STATE;
        state.kind = type == BS_OWNERDRAW ? "speed" : check ? "check" : "button";
        if (type == BS_OWNERDRAW) {
            state.has_value = true;
            state.value = reinterpret_cast<INT_PTR>(GetPropW(window, kDownProperty)) == 2 ? 1 : 0;
        }
        // Check boxes, radio buttons and push-like buttons report BM_GETCHECK: 0 unchecked, 1
        // checked, 2 indeterminate. This also overwrites the owner-drawn value when both apply.
        if (check || (GetWindowLongPtrW(window, GWL_STYLE) & BS_PUSHLIKE) != 0) {
            state.has_value = true;
            state.value = static_cast<int>(Send(window, BM_GETCHECK, 0, 0));
        }
    } else if (IsClass(window, TRACKBAR_CLASSW)) {
        state.kind = "track";
        state.has_value = true;
        state.value = static_cast<int>(Send(window, TBM_GETPOS, 0, 0));
    } else if (IsClass(window, L"ComboBox")) {
        state.kind = "combo";
        state.has_value = true;
        state.value = static_cast<int>(Send(window, CB_GETCURSEL, 0, 0));
    } else if (IsClass(window, PROGRESS_CLASSW)) {
        state.kind = "progress";
        state.has_value = true;
        state.value = static_cast<int>(Send(window, PBM_GETPOS, 0, 0));
    } else if (IsClass(window, WC_TABCONTROLW)) {
        state.kind = "pages";
        state.has_value = true;
        state.value = static_cast<int>(Send(window, TCM_GETCURSEL, 0, 0));
    } else if (IsClass(window, L"Edit")) {
        state.kind = "edit";
    } else if (IsClass(window, L"Static")) {
        state.kind = "label";
    } else if (IsClass(window, L"CorvexPanel")) {
        state.kind = "panel";
    } else if (IsClass(window, L"CorvexImage")) {
        state.kind = "image";
    } else if (GetParent(window) == nullptr ||
               (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0) {
        state.kind = "form";
    } else {
        state.kind = Narrow(ClassOf(window));
    }
    return state;
}

std::string Click(const std::string& name) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    // BM_CLICK makes the button act as if pressed and released, including its notification to the
    // parent.
    Send(window, BM_CLICK, 0, 0);
    return {};
}

std::string SetTrackPosition(const std::string& name, int position) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    if (!IsClass(window, TRACKBAR_CLASSW)) return name + " is not a track bar";
    // What the control does when the user drags the thumb: move, then tell the parent.
    Send(window, TBM_SETPOS, TRUE, position);
    const int now = static_cast<int>(Send(window, TBM_GETPOS, 0, 0));
    // Vertical track bars notify through WM_VSCROLL, horizontal ones through WM_HSCROLL.
    const UINT scroll = (GetWindowLongPtrW(window, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    Send(GetParent(window), scroll, MAKEWPARAM(TB_THUMBTRACK, now),
         reinterpret_cast<LPARAM>(window));
    Send(GetParent(window), scroll, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(window));
    return {};
}

std::string SelectItem(const std::string& name, int index) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    if (!IsClass(window, L"ComboBox")) return name + " is not a combo box";
    // CB_SETCURSEL returns CB_ERR also when clearing with -1, so -1 is not an error. The parent is
    // sent CBN_SELCHANGE itself, because setting the selection by message does not notify it.
    if (Send(window, CB_SETCURSEL, index, 0) == CB_ERR && index != -1)
        return "no item " + std::to_string(index);
    Send(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), CBN_SELCHANGE),
         reinterpret_cast<LPARAM>(window));
    return {};
}

std::string SelectTab(const std::string& name, int index) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    if (!IsClass(window, WC_TABCONTROLW)) return name + " is not a page control";
    // As with a user's click, the parent first gets TCN_SELCHANGING, and a nonzero answer refuses
    // the change. Then the page is set and TCN_SELCHANGE follows.
    NMHDR header{window, static_cast<UINT_PTR>(GetDlgCtrlID(window)), TCN_SELCHANGING};
    if (Send(GetParent(window), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) != 0)
        return "page change refused";
    if (Send(window, TCM_SETCURSEL, index, 0) == -1) return "no page " + std::to_string(index);
    header.code = TCN_SELCHANGE;
    Send(GetParent(window), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    return {};
}

std::string Keys(const std::string& name, const std::string& text) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    // One WM_CHAR per UTF-16 unit, so a character outside the basic plane arrives as two messages.
    for (wchar_t character : Widen(text)) Char(window, character);
    return {};
}

std::string Type(const std::string& name, const std::string& text) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    // Selecting everything first makes the typed text replace the old content.
    Send(window, EM_SETSEL, 0, -1);
    return Keys(name, text);
}

std::string SetCaret(const std::string& name, int position) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    // An empty selection at `position` (in characters) places the caret there.
    Send(window, EM_SETSEL, position, position);
    return {};
}

std::string PressEnter(const std::string& name) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    // Sent in the order of a real key press. The key-up lparam sets the repeat count to 1 plus the
    // previous-state and transition bits.
    Send(window, WM_KEYDOWN, VK_RETURN, 1);
    Char(window, L'\r');
    Send(window, WM_KEYUP, VK_RETURN, 0xC0000001);
    return {};
}

std::string PostKey(const std::string& name, const std::string& key) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    const WPARAM code = key == "enter"    ? VK_RETURN
                        : key == "escape" ? VK_ESCAPE
                        : key == "tab"    ? VK_TAB
                        : key == "space"  ? VK_SPACE
                                          : 0;
    if (code == 0) return "unknown key " + key;
    // The scan code goes in bits 16-23, and key-up also sets bits 30 and 31. The keys are posted
    // rather than sent, so they pass through the thread's message loop, where dialog key handling
    // can act on them.
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(code), 0 /* MAPVK_VK_TO_VSC */);
    PostMessageW(window, WM_KEYDOWN, code, 1 | (LPARAM{scan} << 16));
    PostMessageW(window, WM_KEYUP, code, 1 | (LPARAM{scan} << 16) | (LPARAM{3} << 30));
    return {};
}

std::string Wheel(const std::string& name, int notches) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    RECT rect{};
    GetWindowRect(window, &rect);
    // WM_MOUSEWHEEL carries screen coordinates; the centre of the window rectangle is used.
    const LPARAM where = Point((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Negative counts scroll the other way: -3 sends three messages of -120 each.
    const int step = notches >= 0 ? WHEEL_DELTA : -WHEEL_DELTA;
    for (int i = 0; i < (notches >= 0 ? notches : -notches); ++i)
        Send(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(step))),
             where);
    return {};
}

std::string MouseDown(const std::string& name, int x, int y) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    // Mouse coordinates are client pixels of the control.
    Send(window, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    return {};
}

std::string MouseMove(const std::string& name, int x, int y) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    Send(window, WM_MOUSEMOVE, MK_LBUTTON, Point(x, y));
    return {};
}

std::string MouseUp(const std::string& name, int x, int y) {
    std::string error;
    HWND window = Usable(name, error);
    if (window == nullptr) return error;
    // A wparam of 0 means no button is held after the release.
    Send(window, WM_LBUTTONUP, 0, Point(x, y));
    return {};
}

std::string Drag(const std::string& name, int x0, int y0, int x1, int y1) {
    if (std::string error = MouseDown(name, x0, y0); !error.empty()) return error;
    // Eight intermediate moves with truncating division: from 0,0 to 80,40 they go 10,5 then 20,10
    // and on to 80,40. Errors from the moves are ignored, and only those of the press and release
    // are returned.
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
        MouseMove(name, x0 + (x1 - x0) * step / kSteps, y0 + (y1 - y0) * step / kSteps);
    return MouseUp(name, x1, y1);
}

std::string Close(const std::string& name) {
    // Skips Usable, so hidden or disabled windows can still be closed.
    HWND window = FindWidget(name);
    if (window == nullptr) return name + " not found";
    PostMessageW(window, WM_CLOSE, 0, 0);
    return {};
}

namespace {
// Only windows of this process that carry a widget name; EnumWindows visits top-level windows
// only.
BOOL CALLBACK CollectOurs(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && HasWidgetName(window))
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}
}  // namespace

namespace {
BOOL CALLBACK CollectProcess(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Every top-level window of this process, named or not.
    if (process == GetCurrentProcessId())
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}
}  // namespace

std::string DescribeWindows() {
    std::vector<HWND> windows;
    EnumWindows(CollectProcess, reinterpret_cast<LPARAM>(&windows));
    std::string text;
    for (HWND window : windows) {
        RECT rect{};
        GetWindowRect(window, &rect);
        // The owner is shown by class name, or "-" when there is none.
        HWND owner = GetWindow(window, GW_OWNER);
        text += "window class=" + Narrow(ClassOf(window)) + " name=" + WidgetName(window) +
                " visible=" + std::to_string(IsWindowVisible(window) ? 1 : 0) +
                " rect=" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                std::to_string(rect.right - rect.left) + "x" +
                std::to_string(rect.bottom - rect.top) +
                " owner=" + (owner != nullptr ? Narrow(ClassOf(owner)) : std::string("-")) + "\n";
    }
    return text;
}

void CloseAllForms() {
    std::vector<HWND> windows;
    EnumWindows(CollectOurs, reinterpret_cast<LPARAM>(&windows));
    // Posted, so each form closes only when its thread next processes messages.
    for (HWND window : windows) PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace corvex::platform::win32::driver
