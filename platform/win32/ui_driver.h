// Drives the dialog backend's native windows by widget name from another thread of the
// same process, as a person would: click, move a track bar, pick a combo item or a tab,
// type into an edit and press Enter, turn the mouse wheel, press and drag the mouse.
// Used by testhost.exe's scripts. Every call returns "" on success or a short reason.
#pragma once

#include <string>

namespace corvex::platform::win32::driver {

struct ControlState {
    bool found = false;
    bool visible = false;
    bool enabled = false;
    std::string kind;  // "form", "button", "check", "combo", "track", "edit", "label", ...
    std::string text;  // caption, edit text or selected combo item
    bool has_value = false;
    int value = 0;  // check state, track/progress position, combo index or tab index
    int left = 0, top = 0, width = 0, height = 0;  // screen rectangle, pixels
    std::string form;                              // widget name of the top-level window holding it
};

bool Visible(const std::string& name);
ControlState Read(const std::string& name);

std::string Click(const std::string& name);
std::string SetTrackPosition(const std::string& name, int position);
std::string SelectItem(const std::string& name, int index);
std::string SelectTab(const std::string& name, int index);
// Selects the whole text, then types `text` character by character through the key filter.
std::string Type(const std::string& name, const std::string& text);
// Types characters at the current caret (no selection change).
std::string Keys(const std::string& name, const std::string& text);
std::string SetCaret(const std::string& name, int position);
std::string PressEnter(const std::string& name);
// Posts a key press ("enter", "escape", "tab", "space") to the control through the thread's
// message queue, so the dialog's keyboard handling (default and cancel buttons, Tab) sees
// it as it sees a real key.
std::string PostKey(const std::string& name, const std::string& key);
// Positive notches turn the wheel up (away from the user).
std::string Wheel(const std::string& name, int notches);
// Mouse in client pixels of the control, left button.
std::string MouseDown(const std::string& name, int x, int y);
std::string MouseMove(const std::string& name, int x, int y);
std::string MouseUp(const std::string& name, int x, int y);
std::string Drag(const std::string& name, int x0, int y0, int x1, int y1);
// Asks a window to close (WM_CLOSE), as its close box would.
std::string Close(const std::string& name);
// One line per top-level window of this process: class, widget name, visibility,
// screen rectangle and owner's class, for finding out why a window is not seen.
std::string DescribeWindows();

// Closes every top-level window the backend created (after a failed script).
void CloseAllForms();

}  // namespace corvex::platform::win32::driver
