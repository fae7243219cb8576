// Sizes in logical units (96 per inch) scaled to the pixels per inch of the monitor a window
// is on, and the dialog font at that resolution.
//
// The backend never changes the process's DPI awareness (the host owns it). In a host that
// is not DPI aware the system reports 96 and stretches our windows itself; in an aware host
// we get the monitor's real resolution and scale our layout.
#pragma once

#include <windows.h>

namespace corvex::platform::win32 {

// Pixels per inch for a window (its monitor), or for the primary screen when window is null.
UINT DpiForWindow(HWND window);

// Pixels per inch of the monitor that holds a screen point.
UINT DpiForPoint(POINT point);

// Logical units to pixels at `dpi`, rounding to nearest.
inline int Scale(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

// The system's message font (the dialog font: Segoe UI 9 pt on current systems) at `dpi`.
// Owned by the backend and kept until the module unloads; never delete it.
HFONT DialogFont(UINT dpi);

}  // namespace corvex::platform::win32
