// Every window the dialog backend creates carries the name of its widget ("btnOK",
// "trkLumaSigma", "frmStatus") as a window property, so a driver in the same process
// (testhost.exe) can find a control by name.
#pragma once

#include <windows.h>

#include <string>

namespace corvex::platform::win32 {

// The property holds a global atom of the name; readable from any module of the process.
inline constexpr wchar_t kWidgetNameProperty[] = L"CorvexName";

// Speed buttons (owner-drawn) carry their down state here: 2 down, 1 up.
inline constexpr wchar_t kDownProperty[] = L"CorvexDown";

// Tags `window` with `name` (replacing an earlier tag). Call ClearWidgetName before the
// window is gone (WM_NCDESTROY) so the atom is released.
void SetWidgetName(HWND window, const std::string& name);
void ClearWidgetName(HWND window);

// The tag of `window`, or "" when it has none.
std::string WidgetName(HWND window);
bool HasWidgetName(HWND window);

// The window of this process tagged `name`: top-level windows first, then their children.
// A visible match is preferred over a hidden one. "frmAbout.btnOK" looks for btnOK inside
// the form frmAbout only (widget names never contain a dot). Null when there is none.
HWND FindWidget(const std::string& name);

}  // namespace corvex::platform::win32
