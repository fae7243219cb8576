// Drives dialogs headless the way a person would, for the dialog tests of every plug-in.
//
// Widgets are found by name among all open forms (creation order, first match). User
// actions go through the headless backend's peer clients, exactly the path the native
// controls take, so they need the widget's form to be shown and the widget to be enabled
// and showing; otherwise an action does nothing and returns false, as a real control
// would ignore the user.
//
//     TfrmExample dialog(...);
//     ui::testing::Driver driver;
//     const int result = driver.RunModal(dialog, [&] {
//         driver.SetTrackBar("trkAmount", 40);
//         driver.TypeText("edtAmount", "12.5\r");
//         driver.Click("btnPreview");
//         driver.PumpUntil([&] { return driver.Enabled("btnOK"); });
//         driver.Click("btnOK");  // RunModal then pumps until the job sets ModalResult
//     });
//
// The modal loop closes the form only after `actions` has returned, so inside them wait
// for states and messages, not for the form to disappear.
//
// Only available with the headless backend (library corvex_ui_test_driver).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/form.h"
#include "ui/widgets.h"

namespace corvex::ui::testing {

// Searches all open forms (and the forms themselves) for a widget with this name;
// nullptr when there is none.
Widget* FindWidget(std::string_view name);

class Driver {
  public:
    Driver();  // sets a short modal idle time-out so a stuck dialog fails quickly

    // The widget, or throws std::out_of_range naming it.
    Widget& Find(std::string_view name) const;
    template <class T>
    T& Find(std::string_view name) const {
        Widget& widget = Find(name);
        T* typed = dynamic_cast<T*>(&widget);
        if (typed == nullptr) throw std::out_of_range(std::string(name) + " has another kind");
        return *typed;
    }

    // ---- user actions (false: the control could not take it) ----
    // Button, speed button (down, up, click) or check box (toggles it).
    bool Click(std::string_view name);
    bool SetTrackBar(std::string_view name, std::int32_t position);
    bool SelectItem(std::string_view name, std::int32_t index);
    bool SelectPage(std::string_view name, std::int32_t index);
    // Types characters into an edit at its caret, each through the edit's key filter;
    // '\r' is Enter and '\b' backspace.
    bool TypeText(std::string_view name, std::string_view text);
    // Empties the edit (as select-all and delete) and types `text`.
    bool ReplaceText(std::string_view name, std::string_view text);
    bool PressEnter(std::string_view name) { return TypeText(name, "\r"); }
    bool SetCaret(std::string_view name, std::int32_t caret);
    // Wheel notches over an edit; > 0 up.
    bool Wheel(std::string_view name, std::int32_t notches);
    // Mouse on an image or speed button, in its logical coordinates.
    bool MouseDown(std::string_view name, std::int32_t x, std::int32_t y);
    bool MouseMove(std::string_view name, std::int32_t x, std::int32_t y, bool left_held = true);
    bool MouseUp(std::string_view name, std::int32_t x, std::int32_t y);
    // Down at (x0, y0), `steps` moves with the button held ending at (x1, y1), up there.
    bool Drag(std::string_view name, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1, std::int32_t steps = 1);
    // The form's close button; activation changes.
    bool CloseForm(std::string_view form_name);
    bool Deactivate(std::string_view form_name);

    // ---- messages ----
    // Processes posted messages until `condition` holds; false after `timeout`.
    bool PumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Processes what is waiting now.
    void PumpPending();
    // Shows `form` modally, runs `actions` inside its message loop, then processes
    // messages until ModalResult is set (up to `timeout`), and returns the modal result.
    // A form still without a result then is cancelled and LeftOpen() becomes true.
    std::int32_t RunModal(Form& form, const std::function<void()>& actions,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool LeftOpen() const { return left_open_; }

    // ---- read-back ----
    std::string Caption(std::string_view name) const;  // caption, or an edit's text
    bool Enabled(std::string_view name) const;
    bool Showing(std::string_view name) const;           // visible with all its parents
    std::int32_t Position(std::string_view name) const;  // track bar or progress bar
    bool Checked(std::string_view name) const;
    std::int32_t ItemIndex(std::string_view name) const;
    // The status window's text ("lblStatus") and progress ("pgsProgress").
    std::string StatusText() const { return Caption("lblStatus"); }
    std::int32_t Progress() const { return Position("pgsProgress"); }

  private:
    bool left_open_ = false;
};

}  // namespace corvex::ui::testing
