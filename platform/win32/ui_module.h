// The module that holds the dialog code (a plug-in DLL or a program), its common-controls
// look, and the window classes it registers.
//
// A host may load, unload and reload a plug-in DLL many times in one process, and it never
// expects a plug-in to change process-wide state. So the themed (version 6) common controls
// are reached through an activation context that is made from this module's own manifest
// and activated only around our window creation and our modal loop; and every window class
// is registered once per module and unregistered when the module unloads.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace corvex::platform::win32 {

// The module (DLL or EXE) this code is linked into, not the process's main program.
HINSTANCE ThisModule();

// Activates the module's common-controls context for its lifetime (RAII). Cheap when the
// context cannot be made: then the calls simply run in the caller's context.
class ActivationScope {
  public:
    ActivationScope();
    ~ActivationScope();
    ActivationScope(const ActivationScope&) = delete;
    ActivationScope& operator=(const ActivationScope&) = delete;

  private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

// True when the version 6 common controls context could be made (for tests and traces).
bool HasCommonControlsContext();

// The common-controls library, loaded at run time inside our activation context (so the
// version 6 library is the one bound) rather than imported: a plug-in DLL that imports it
// would load it under the loader lock while the host loads the plug-in, which can deadlock
// with a display driver that is still starting.
struct CommonControlsApi {
    BOOL(WINAPI* InitCommonControlsEx)(const INITCOMMONCONTROLSEX*) = nullptr;
    BOOL(WINAPI* SetWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) = nullptr;
    BOOL(WINAPI* RemoveWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR) = nullptr;
    LRESULT(WINAPI* DefSubclassProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};

// Loads and initialises the common controls that the backend uses (once per module).
// The entries are null when the library cannot be loaded.
const CommonControlsApi& EnsureCommonControls();

// Registers a window class of this module once and returns its name; the class is
// unregistered when the module unloads. `background` may be null (the window paints).
const wchar_t* RegisterWindowClassOnce(const wchar_t* name, WNDPROC procedure, UINT style,
                                       HBRUSH background);

}  // namespace corvex::platform::win32
