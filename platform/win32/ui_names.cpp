/*
 * Stores a widget's name on its window as a global atom kept in a window property, reads it back,
 * and finds windows of this process by name. FindWidget collects the process's top-level windows
 * with EnumWindows and tests them first. It descends into their children only when no top-level
 * window matched visibly. A dotted name resolves the form part recursively and then searches only
 * that form's descendants. In every pass the first visible match wins, and otherwise the first
 * hidden one.
 */
#include "platform/win32/ui_names.h"

#include "platform/win32/text_win32.h"

#include <vector>

namespace corvex::platform::win32 {

// Clearing first releases the atom of any earlier name, so retagging does not leak an atom. An
// empty name leaves the window untagged.
void SetWidgetName(HWND window, const std::string& name) {
    ClearWidgetName(window);
    if (name.empty()) return;
    const ATOM atom = GlobalAddAtomW(Widen(name).c_str());
    // The atom number itself is stored as the property's handle value. A zero atom means the add
    // failed, and then no property is set.
    if (atom != 0) SetPropW(window, kWidgetNameProperty, reinterpret_cast<HANDLE>(UINT_PTR{atom}));
}

void ClearWidgetName(HWND window) {
    HANDLE value = RemovePropW(window, kWidgetNameProperty);
    // Releases the reference that GlobalAddAtomW added for this window.
    if (value != nullptr) GlobalDeleteAtom(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(value)));
}

std::string WidgetName(HWND window) {
    HANDLE value = GetPropW(window, kWidgetNameProperty);
    if (value == nullptr) return {};
    wchar_t buffer[256];
    const UINT length =
        GlobalGetAtomNameW(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(value)), buffer, 256);
    // `length` is the number of characters copied, or 0 on failure, which gives "".
    return Narrow(std::wstring(buffer, length));
}

bool HasWidgetName(HWND window) { return GetPropW(window, kWidgetNameProperty) != nullptr; }

namespace {

struct Search {
    std::wstring name;
    std::vector<HWND> tops;
    HWND visible = nullptr;
    HWND hidden = nullptr;
};

// The atom text must equal the wanted name exactly: wstring_view comparison is character by
// character and case-sensitive.
bool Matches(HWND window, const Search& search) {
    HANDLE value = GetPropW(window, kWidgetNameProperty);
    if (value == nullptr) return false;
    wchar_t buffer[256];
    const UINT length =
        GlobalGetAtomNameW(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(value)), buffer, 256);
    return std::wstring_view(buffer, length) == search.name;
}

void Consider(HWND window, Search& search) {
    if (!Matches(window, search)) return;
    if (IsWindowVisible(window)) {
        // Only the first visible and the first hidden match are kept; later matches change
        // nothing.
        if (search.visible == nullptr) search.visible = window;
    } else if (search.hidden == nullptr) {
        search.hidden = window;
    }
}

BOOL CALLBACK CollectTop(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // EnumWindows lists the top-level windows of every process; only this process's windows are
    // kept.
    if (process == GetCurrentProcessId()) reinterpret_cast<Search*>(data)->tops.push_back(window);
    return TRUE;
}

BOOL CALLBACK ConsiderChild(HWND window, LPARAM data) {
    Consider(window, *reinterpret_cast<Search*>(data));
    return TRUE;
}

}  // namespace

HWND FindWidget(const std::string& name) {
    Search search;
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        // "frmAbout.btnOK": the control inside that form only.
        HWND form = FindWidget(name.substr(0, dot));
        if (form == nullptr) return nullptr;
        search.name = Widen(name.substr(dot + 1));
        EnumChildWindows(form, ConsiderChild, reinterpret_cast<LPARAM>(&search));
        return search.visible != nullptr ? search.visible : search.hidden;
    }
    search.name = Widen(name);
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
    for (HWND top : search.tops) Consider(top, search);
    // Children are searched only when no top-level window matched visibly, so a hidden top-level
    // match can still lose to a visible child.
    if (search.visible == nullptr)
        for (HWND top : search.tops)
            EnumChildWindows(top, ConsiderChild, reinterpret_cast<LPARAM>(&search));
    return search.visible != nullptr ? search.visible : search.hidden;
}

}  // namespace corvex::platform::win32
