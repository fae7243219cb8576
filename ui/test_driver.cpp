/*
 * Drives the headless backend as a user would, for tests. Widgets are found by name across the
 * open forms. Each action reaches a widget only through its peer client, and only while the widget
 * is reachable; otherwise the action returns false without effect. Input methods make the same
 * client calls a native control would. An unknown name throws, whereas an unreachable widget only
 * returns false. RunModal posts the test's actions as a task, runs ShowModal, and cancels a form
 * that stays open past the timeout, recording this in left_open_.
 */
#include "ui/test_driver.h"

#include <algorithm>
#include <memory>

#include "platform/ui_headless.h"

namespace corvex::ui::testing {

using platform::MouseAction;
using platform::PeerClient;

namespace {

// The client of a widget the user can reach, or nullptr.
PeerClient* Reachable(Widget& widget) {
    // A widget is reachable only if it has a peer and is enabled and showing, and its owner form
    // exists and is visible.
    if (widget.Peer() == nullptr || !widget.Enabled() || !widget.Showing()) return nullptr;
    Form* form = widget.OwnerForm();
    if (form == nullptr || !form->Visible()) return nullptr;
    return &platform::headless::ClientOf(*widget.Peer());
}

}  // namespace

Widget* FindWidget(std::string_view name) {
    for (Form* form : OpenForms()) {
        // Each form's own name is checked before its children, in OpenForms order, and the first
        // match wins.
        if (form->Name() == name) return form;
        if (Widget* found = form->FindChild(name)) return found;
    }
    return nullptr;
}

// Every driver sets the backend's modal idle timeout to 20 seconds.
Driver::Driver() { platform::headless::SetModalIdleTimeout(std::chrono::seconds(20)); }

Widget& Driver::Find(std::string_view name) const {
    Widget* widget = FindWidget(name);
    if (widget == nullptr) throw std::out_of_range("no widget named " + std::string(name));
    return *widget;
}

bool Driver::Click(std::string_view name) {
    Widget& widget = Find(name);
    PeerClient* client = Reachable(widget);
    if (client == nullptr) return false;
    switch (widget.Kind()) {
        case WidgetKind::kButton:
            client->UserClicked();
            return true;
        case WidgetKind::kSpeedButton:
            // Press, release and click follow each other as on a real button. The widget is
            // checked again before each later step because the previous handler may disable, hide
            // or close it.
            client->UserMouse(MouseAction::kDown, 1, 1, true);
            if (Reachable(widget) != nullptr) client->UserMouse(MouseAction::kUp, 1, 1, false);
            if (Reachable(widget) != nullptr) client->UserClicked();
            return true;
        case WidgetKind::kCheckBox:
            // The box is toggled by sending the opposite of its current value.
            client->UserChangedValue(widget.State().value != 0 ? 0 : 1);
            return true;
        default:
            return false;
    }
}

bool Driver::SetTrackBar(std::string_view name, std::int32_t position) {
    auto& bar = Find<TrackBar>(name);
    PeerClient* client = Reachable(bar);
    if (client == nullptr) return false;
    // Positions are clamped to the bar's range, so 15 on a 0 to 10 bar sends 10.
    client->UserChangedValue(std::clamp(position, bar.Min(), bar.Max()));
    return true;
}

bool Driver::SelectItem(std::string_view name, std::int32_t index) {
    auto& box = Find<ComboBox>(name);
    PeerClient* client = Reachable(box);
    // An index that names no item returns false without sending anything.
    if (client == nullptr || index < 0 || index >= static_cast<std::int32_t>(box.Items().size())) {
        return false;
    }
    client->UserChangedValue(index);
    return true;
}

bool Driver::SelectPage(std::string_view name, std::int32_t index) {
    auto& pages = Find<PageControl>(name);
    PeerClient* client = Reachable(pages);
    if (client == nullptr || index < 0 || index >= pages.PageCount()) return false;
    client->UserChangedValue(index);
    return true;
}

bool Driver::TypeText(std::string_view name, std::string_view text) {
    auto& edit = Find<Edit>(name);
    for (const char c : text) {
        // Reachability is checked per character because a handler may disable the edit partway
        // through the text.
        PeerClient* client = Reachable(edit);
        if (client == nullptr) return false;
        // Each byte is sent as its own character code from 0 to 255.
        char32_t ch = static_cast<unsigned char>(c);
        const std::int32_t caret = edit.SelStart();
        // The client returns false for a character the edit rejects, and the text is then left
        // unchanged.
        if (!client->UserChar(ch, caret)) continue;
        // What the native edit does with an accepted character.
        std::string content = edit.Text();
        // The caret is clamped to the text, so a stale selection start cannot index past it.
        std::int32_t position = std::clamp(edit.SelStart(), 0, static_cast<int>(content.size()));
        // Backspace (8) deletes the character before the caret and does nothing at the start;
        // Enter (13) is accepted but leaves the text unchanged. Typing '3' into "12" with the
        // caret at 2 gives "123" with the caret at 3.
        if (ch == 8) {
            if (position == 0) continue;
            content.erase(static_cast<std::size_t>(position - 1), 1);
            --position;
        } else if (ch == 13) {
            continue;
        } else {
            content.insert(static_cast<std::size_t>(position), 1, static_cast<char>(ch));
            ++position;
        }
        client->UserTextChanged(content, position);
    }
    return true;
}

bool Driver::ReplaceText(std::string_view name, std::string_view text) {
    auto& edit = Find<Edit>(name);
    PeerClient* client = Reachable(edit);
    if (client == nullptr) return false;
    // The text is emptied first, so every new character still passes the edit's character check.
    client->UserTextChanged(std::string(), 0);
    return TypeText(name, text);
}

bool Driver::SetCaret(std::string_view name, std::int32_t caret) {
    auto& edit = Find<Edit>(name);
    PeerClient* client = Reachable(edit);
    if (client == nullptr) return false;
    // The caret moves through a text change that keeps the same text.
    client->UserTextChanged(edit.Text(), caret);
    return true;
}

bool Driver::Wheel(std::string_view name, std::int32_t notches) {
    Widget& widget = Find(name);
    PeerClient* client = Reachable(widget);
    if (client == nullptr) return false;
    return client->UserWheel(notches);
}

bool Driver::MouseDown(std::string_view name, std::int32_t x, std::int32_t y) {
    PeerClient* client = Reachable(Find(name));
    if (client == nullptr) return false;
    client->UserMouse(MouseAction::kDown, x, y, true);
    return true;
}

bool Driver::MouseMove(std::string_view name, std::int32_t x, std::int32_t y, bool left_held) {
    PeerClient* client = Reachable(Find(name));
    if (client == nullptr) return false;
    client->UserMouse(MouseAction::kMove, x, y, left_held);
    return true;
}

bool Driver::MouseUp(std::string_view name, std::int32_t x, std::int32_t y) {
    PeerClient* client = Reachable(Find(name));
    if (client == nullptr) return false;
    client->UserMouse(MouseAction::kUp, x, y, false);
    return true;
}

bool Driver::Drag(std::string_view name, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1, std::int32_t steps) {
    if (!MouseDown(name, x0, y0)) return false;
    // Steps below 1 become 1. Each move is at an integer fraction of the way, so from x 0 to 10 in
    // 3 steps the moves are at 3, 6 and 10, ending exactly at the end point.
    steps = std::max(steps, 1);
    for (std::int32_t i = 1; i <= steps; ++i) {
        MouseMove(name, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, true);
    }
    return MouseUp(name, x1, y1);
}

bool Driver::CloseForm(std::string_view form_name) {
    auto& form = Find<Form>(form_name);
    // Only a visible form with a peer can be closed by the user.
    if (form.Peer() == nullptr || !form.Visible()) return false;
    platform::headless::ClientOf(*form.Peer()).UserClose();
    return true;
}

bool Driver::Deactivate(std::string_view form_name) {
    auto& form = Find<Form>(form_name);
    if (form.Peer() == nullptr || !form.Visible()) return false;
    platform::headless::ClientOf(*form.Peer()).UserDeactivated();
    return true;
}

bool Driver::PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is checked before any pumping, so one that already holds returns true even
    // with a zero timeout. Otherwise messages are pumped in slices of at most 10 ms until it holds
    // or the deadline passes.
    while (!condition()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        platform::ProcessMessages(std::min(left, std::chrono::milliseconds(10)));
    }
    return true;
}

void Driver::PumpPending() { platform::ProcessMessages(std::chrono::milliseconds(0)); }

std::int32_t Driver::RunModal(Form& form, const std::function<void()>& actions,
                              std::chrono::milliseconds timeout) {
    // The flag is reset so that it reports only this run.
    left_open_ = false;
    // The task may still be queued when the form closes by itself (say in OnShow); it
    // must not run after this call has returned.
    auto running = std::make_shared<bool>(true);
    platform::headless::PostTask([this, &form, actions, running, timeout] {
        if (!*running) return;
        actions();
        // Jobs started by the actions may still have to finish and set the result.
        PumpUntil([&] { return !form.Modal() || form.ModalResult() != kModalResultNone; }, timeout);
        // The form is checked again after the wait, and a form still open is cancelled and marked
        // left open.
        if (*running && form.Modal() && form.ModalResult() == kModalResultNone) {
            left_open_ = true;
            form.SetModalResult(kModalResultCancel);
        }
    });
    // ShowModal runs the message loop that executes the posted task.
    const std::int32_t result = form.ShowModal();
    *running = false;
    return result;
}

std::string Driver::Caption(std::string_view name) const { return Find(name).Caption(); }

bool Driver::Enabled(std::string_view name) const { return Find(name).Enabled(); }

bool Driver::Showing(std::string_view name) const {
    Widget& widget = Find(name);
    Form* form = widget.OwnerForm();
    // Unlike Reachable, this ignores whether the widget is enabled or has a peer.
    return widget.Showing() && form != nullptr && form->Visible();
}

// The generic widget state value, as used for bars, lists and check boxes.
std::int32_t Driver::Position(std::string_view name) const { return Find(name).State().value; }

bool Driver::Checked(std::string_view name) const { return Find<CheckBox>(name).Checked(); }

std::int32_t Driver::ItemIndex(std::string_view name) const {
    return Find<ComboBox>(name).ItemIndex();
}

}  // namespace corvex::ui::testing
