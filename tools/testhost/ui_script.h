// testhost's dialog scripts: a list of actions on the plug-in's windows, found by widget
// name, run on a thread of their own while the plug-in's dialog runs its modal loop.
//
// One action per line (or separated by ';' on the command line); '#' starts a comment;
// an argument with spaces is written in double quotes. Times are in milliseconds.
//
// NAME is a widget name ("btnOK"), or FORM.NAME ("frmAbout.btnOK") when several forms
// have a control of that name.
//
//   wait-visible NAME [MS]      until the window NAME is visible (default 10000 ms)
//   wait-hidden NAME [MS]       until it is hidden or gone
//   wait-text NAME TEXT [MS]    until its caption or text equals TEXT
//   wait-value NAME N [MS]      until its position, index or check state equals N
//   wait-enabled NAME [MS]      until it can be used
//   click NAME                  press and release a button, check box or speed button
//   track NAME N                move a track bar to position N as the user would
//   select NAME N               pick item N of a combo box
//   tab NAME N                  show page N of a page control
//   type NAME TEXT              select all the edit's text and type TEXT
//   keys NAME TEXT              type TEXT at the caret
//   caret NAME N                put the caret before character N
//   enter NAME                  press Enter in an edit
//   key NAME KEY                post enter, escape, tab or space to the control through the
//                               message queue (the dialog's keyboard handling sees it)
//   wheel NAME N                turn the wheel N notches (negative: towards the user)
//   down|move|up NAME X Y       left mouse button in the control's client pixels
//   drag NAME X0 Y0 X1 Y1       down, eight moves, up
//   close NAME                  ask the window to close
//   read NAME                   write the control's state to the report
//   expect NAME TEXT            fail unless its text equals TEXT now
//   windows                     list every top-level window of the process (debugging)
//   pause MS                    wait
//   mark TEXT                   write "mark TEXT" to the report at once (a test waiting
//                               for it may take a screenshot meanwhile)
//
// Each action writes one report line; a failed action writes "fail: ..." and stops the
// script, and then every window of the dialog is asked to close so the host returns.
#pragma once

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace corvex::testhost {

struct ScriptAction {
    std::string verb;
    std::vector<std::string> arguments;
    int line = 0;
};

// Parses script text; throws std::invalid_argument naming the line of an unknown verb or
// a wrong argument count.
std::vector<ScriptAction> ParseScript(const std::string& text);

// "@path" reads the script from a file; anything else is the script itself.
std::string LoadScriptArgument(const std::string& argument);

namespace detail {
// A whole decimal integer; throws std::invalid_argument (or std::out_of_range) otherwise.
int Number(const std::string& text);
}  // namespace detail

// Runs the actions in order, writing the report to `report`. Returns true when every
// action succeeded.
bool RunScript(const std::vector<ScriptAction>& actions, std::FILE* report);

// Runs a script on its own thread while the caller shows the dialog.
class ScriptThread {
  public:
    ScriptThread(std::vector<ScriptAction> actions, std::FILE* report);
    ~ScriptThread();
    // Waits for the script to end; true when it succeeded.
    bool Join();

  private:
    std::thread thread_;
    bool ok_ = false;
};

}  // namespace corvex::testhost
