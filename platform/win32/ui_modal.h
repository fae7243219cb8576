// The modal message loop of the dialog backend.
#pragma once

#include <windows.h>

#include <functional>

namespace corvex::platform::win32 {

// Runs the thread's message loop until `done()` is true, checked after every message.
// Meanwhile every enabled top-level window of this thread that the backend did not create
// (the host's windows) is disabled, and re-enabled afterwards, so the host cannot be used
// while the dialog is open; our own non-modal windows (preview, status) stay usable.
// Keyboard navigation (Tab, arrows) works through IsDialogMessage on our windows.
// Returns false when WM_QUIT arrived first (it is posted again for the outer loop).
bool RunModalLoop(HWND form, const std::function<bool()>& done);

// Makes a running modal loop look at `done()` again (posts a null message to `form`).
void WakeModalLoop(HWND form);

}  // namespace corvex::platform::win32
