/*
 * Carries out parsed script actions against the plug-in's windows through the Win32 UI driver and
 * writes one report line per action. RunScript feeds each action to Run, which returns an empty
 * string on success or a failure text. Numeric conversions in Run may throw, and RunScript turns
 * those exceptions into failures as well. The first failure stops the script and asks the dialog's
 * forms to close. ScriptThread runs RunScript on its own thread and hands back the result after
 * joining.
 */
#include "tools/testhost/ui_script.h"

#include "platform/win32/ui_driver.h"

#include <chrono>
#include <sstream>

namespace corvex::testhost {
namespace {

namespace driver = platform::win32::driver;
using Clock = std::chrono::steady_clock;
using detail::Number;

constexpr int kDefaultTimeoutMs = 10000;

// Polls `condition` every 20 ms until it holds or `timeout_ms` passes.
template <typename Condition>
bool WaitFor(Condition condition, int timeout_ms) {
    // The condition is tested before the deadline is checked, so a condition that already holds
    // succeeds even with a timeout of 0.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string Describe(const std::string& name, const driver::ControlState& state) {
    if (!state.found) return name + " not found";
    std::ostringstream line;
    line << name << " kind=" << state.kind << " text=\"" << state.text << "\""
         << " visible=" << state.visible << " enabled=" << state.enabled;
    if (state.has_value) line << " value=" << state.value;
    line << " form=" << state.form << " rect=" << state.left << "," << state.top << ","
         << state.width << "x" << state.height;
    return line.str();
}

// Runs one action; returns "" or why it failed. `note` receives extra report text.
std::string Run(const ScriptAction& action, std::string& note) {
    const auto& a = action.arguments;
    const std::string& verb = action.verb;
    // Uses the optional trailing argument when present, otherwise 10000 ms. For wait-text,
    // timeout(2) reads a[2].
    auto timeout = [&](std::size_t index) {
        return a.size() > index ? Number(a[index]) : kDefaultTimeoutMs;
    };
    if (verb == "wait-visible") {
        if (!WaitFor([&] { return driver::Visible(a[0]); }, timeout(1)))
            return a[0] + " did not become visible";
    } else if (verb == "wait-hidden") {
        // A missing window counts as hidden, provided driver::Visible reports it as not visible.
        if (!WaitFor([&] { return !driver::Visible(a[0]); }, timeout(1)))
            return a[0] + " stayed visible";
    } else if (verb == "wait-text") {
        if (!WaitFor([&] { return driver::Read(a[0]).text == a[1]; }, timeout(2)))
            return a[0] + " shows \"" + driver::Read(a[0]).text + "\", not \"" + a[1] + "\"";
    } else if (verb == "wait-value") {
        // Converted once before waiting, so a bad number fails immediately instead of after the
        // timeout.
        const int wanted = Number(a[1]);
        if (!WaitFor(
                [&] {
                    auto s = driver::Read(a[0]);
                    return s.has_value && s.value == wanted;
                },
                timeout(2)))
            return a[0] + " has value " + std::to_string(driver::Read(a[0]).value);
    } else if (verb == "wait-enabled") {
        // Both flags must hold, so a hidden but enabled control keeps waiting.
        if (!WaitFor(
                [&] {
                    auto s = driver::Read(a[0]);
                    return s.visible && s.enabled;
                },
                timeout(1)))
            return a[0] + " did not become usable";
    } else if (verb == "click") {
        // Driver actions return their own failure text unchanged, and an empty string counts as
        // success.
        return driver::Click(a[0]);
    } else if (verb == "track") {
        return driver::SetTrackPosition(a[0], Number(a[1]));
    } else if (verb == "select") {
        return driver::SelectItem(a[0], Number(a[1]));
    } else if (verb == "tab") {
        return driver::SelectTab(a[0], Number(a[1]));
    } else if (verb == "type") {
        return driver::Type(a[0], a[1]);
    } else if (verb == "keys") {
        return driver::Keys(a[0], a[1]);
    } else if (verb == "caret") {
        return driver::SetCaret(a[0], Number(a[1]));
    } else if (verb == "enter") {
        return driver::PressEnter(a[0]);
    } else if (verb == "key") {
        return driver::PostKey(a[0], a[1]);
    } else if (verb == "wheel") {
        return driver::Wheel(a[0], Number(a[1]));
    } else if (verb == "down") {
        return driver::MouseDown(a[0], Number(a[1]), Number(a[2]));
    } else if (verb == "move") {
        return driver::MouseMove(a[0], Number(a[1]), Number(a[2]));
    } else if (verb == "up") {
        return driver::MouseUp(a[0], Number(a[1]), Number(a[2]));
    } else if (verb == "drag") {
        return driver::Drag(a[0], Number(a[1]), Number(a[2]), Number(a[3]), Number(a[4]));
    } else if (verb == "close") {
        return driver::Close(a[0]);
    } else if (verb == "read") {
        // Unlike the wait verbs, read fails at once when the control is absent.
        const driver::ControlState state = driver::Read(a[0]);
        if (!state.found) return a[0] + " not found";
        note = Describe(a[0], state);
    } else if (verb == "expect") {
        const driver::ControlState state = driver::Read(a[0]);
        if (!state.found) return a[0] + " not found";
        if (state.text != a[1]) return a[0] + " shows \"" + state.text + "\", not \"" + a[1] + "\"";
    } else if (verb == "windows") {
        note = driver::DescribeWindows();
    } else if (verb == "pause") {
        std::this_thread::sleep_for(std::chrono::milliseconds(Number(a[0])));
    } else if (verb == "mark") {
        note = a[0];
    }
    return {};
}

}  // namespace

// Returns false at the first failed action. Every action is written and flushed before the next
// one starts, so a report cut short still shows how far the script got.
bool RunScript(const std::vector<ScriptAction>& actions, std::FILE* report) {
    for (const ScriptAction& action : actions) {
        std::string note;
        std::string error;
        try {
            // Number and std::stoi throw on bad arguments. Catching the exception here turns it
            // into an ordinary failure line instead of ending the thread.
            error = Run(action, note);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        if (!error.empty()) {
            std::fprintf(report, "fail: line %d: %s: %s\n", action.line, action.verb.c_str(),
                         error.c_str());
            std::fflush(report);
            // Closing the forms lets the plug-in's modal loop return, so the host is not left
            // waiting on a dialog that no one will operate.
            driver::CloseAllForms();
            return false;
        }
        if (action.verb == "mark") {
            std::fprintf(report, "mark %s\n", note.c_str());
        } else if (action.verb == "windows") {
            // Printed without an added newline. The text from DescribeWindows is written as it
            // stands.
            std::fprintf(report, "%s", note.c_str());
        } else if (action.verb == "read") {
            std::fprintf(report, "read %s\n", note.c_str());
        } else {
            // Echoes the verb and its arguments, so "click btnOK" reports as "ok: click btnOK".
            std::fprintf(report, "ok: %s", action.verb.c_str());
            for (const std::string& argument : action.arguments)
                std::fprintf(report, " %s", argument.c_str());
            std::fprintf(report, "\n");
        }
        std::fflush(report);
    }
    return true;
}

// The thread starts at construction and owns its own moved copy of the actions. It writes ok_,
// which Join reads only after joining.
ScriptThread::ScriptThread(std::vector<ScriptAction> actions, std::FILE* report)
    : thread_([this, actions = std::move(actions), report] { ok_ = RunScript(actions, report); }) {}

// Joins if Join was never called, so destroying the object blocks until the script finishes.
ScriptThread::~ScriptThread() {
    if (thread_.joinable()) thread_.join();
}

// May be called more than once. Later calls skip the join and return the same result.
bool ScriptThread::Join() {
    if (thread_.joinable()) thread_.join();
    return ok_;
}

}  // namespace corvex::testhost
