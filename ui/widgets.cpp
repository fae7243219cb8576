/*
 * Implements the concrete controls on two paths. Programmatic setters change the state, call
 * `Changed` so the peer follows, and raise events without `Guard`, so a handler's exception
 * reaches the caller. The `User…` methods are called by the peer for user input. They ignore
 * disabled controls, store the value the native control already shows, and run handlers inside
 * `Guard`.
 */
#include "ui/widgets.h"

#include <algorithm>
#include <utility>

#include "ui/form.h"

namespace corvex::ui {

using platform::MouseAction;
using platform::StateField;

namespace {

MouseArgs Args(std::int32_t x, std::int32_t y, bool left_held) { return {x, y, left_held}; }

}  // namespace

// ---- Button ----

Button::Button(Widget* parent, std::string name, std::string caption)
    : Widget(parent, WidgetKind::kButton, std::move(name)) {
    SetCaption(std::move(caption));  // reaches the peer of a control made after showing
}

void Button::Click() {
    // The form's modal result is set before `OnClick` runs.
    if (modal_result_ != kModalResultNone) {
        if (Form* form = OwnerForm()) form->SetModalResult(modal_result_);
    }
    if (OnClick) OnClick(*this);
}

void Button::SetDefault(bool is_default) {
    MutableState().is_default = is_default;
    Changed(StateField::kAppearance);
}

void Button::SetCancel(bool is_cancel) {
    MutableState().is_cancel = is_cancel;
    Changed(StateField::kAppearance);
}

void Button::UserClicked() {
    // A disabled or hidden button ignores the user, as the test driver expects.
    if (!Enabled() || !Showing()) return;
    Guard([this] { Click(); });
}

// ---- SpeedButton ----

SpeedButton::SpeedButton(Widget* parent, std::string name)
    : Widget(parent, WidgetKind::kSpeedButton, std::move(name)) {}

void SpeedButton::Click() {
    // Only a button in a nonzero group latches down; a group-0 speed button just raises `OnClick`.
    if (GroupIndex() != 0) SetDown(true);
    if (OnClick) OnClick(*this);
}

void SpeedButton::SetDown(bool down) {
    if (Down() == down) return;
    // Only siblings under the same parent with the same group index are released. They are
    // released through their state directly, not through SetDown, so no recursion and no events
    // follow. SetDown(false) releases this button alone.
    if (down && GroupIndex() != 0 && Parent() != nullptr) {
        for (Widget* sibling : Parent()->Children()) {
            if (sibling != this && sibling->Kind() == WidgetKind::kSpeedButton) {
                auto* other = static_cast<SpeedButton*>(sibling);
                if (other->GroupIndex() == GroupIndex() && other->Down()) {
                    other->MutableState().value = 0;
                    other->Changed(StateField::kValue);
                }
            }
        }
    }
    MutableState().value = down ? 1 : 0;
    Changed(StateField::kValue);
}

void SpeedButton::SetGroupIndex(std::int32_t index) {
    MutableState().group_index = index;
    Changed(StateField::kAppearance);
}

void SpeedButton::SetFlat(bool flat) {
    MutableState().flat = flat;
    Changed(StateField::kAppearance);
}

void SpeedButton::SetGlyph(const image::Bitmap24& glyph) {
    glyph_ = glyph;
    // The state points at the `glyph_` member, not at the argument; an empty glyph gives nullptr.
    MutableState().bitmap = glyph_.Empty() ? nullptr : &glyph_;
    Changed(StateField::kBitmap);
}

void SpeedButton::UserClicked() {
    if (!Enabled() || !Showing()) return;
    Guard([this] { Click(); });
}

void SpeedButton::UserMouse(MouseAction action, std::int32_t x, std::int32_t y, bool left_held) {
    // Unlike UserClicked, this checks only Enabled, not Showing.
    if (!Enabled()) return;
    // Only down and up reach a handler; a move finds an empty one and does nothing.
    const MouseEvent& handler = action == MouseAction::kDown ? OnMouseDown
                                : action == MouseAction::kUp ? OnMouseUp
                                                             : MouseEvent{};
    if (handler) Guard([&] { handler(*this, Args(x, y, left_held)); });
}

// ---- CheckBox ----

CheckBox::CheckBox(Widget* parent, std::string name, std::string caption)
    : Widget(parent, WidgetKind::kCheckBox, std::move(name)) {
    SetCaption(std::move(caption));  // reaches the peer of a control made after showing
}

// A programmatic change also raises `OnClick`, but only when the state really changes.
void CheckBox::SetChecked(bool checked) {
    if (Checked() == checked) return;
    MutableState().value = checked ? 1 : 0;
    Changed(StateField::kValue);
    if (OnClick) OnClick(*this);
}

void CheckBox::UserChangedValue(std::int32_t value) {
    if (!Enabled()) return;
    Guard([&] {
        // The native box already shows the new state.
        if (Checked() == (value != 0)) return;
        // Any nonzero value counts as checked; for example, 2 stores 1.
        MutableState().value = value != 0 ? 1 : 0;
        if (OnClick) OnClick(*this);
    });
}

// ---- ComboBox ----

ComboBox::ComboBox(Widget* parent, std::string name)
    : Widget(parent, WidgetKind::kComboBox, std::move(name)) {
    // -1 means no item is selected.
    MutableState().value = -1;
    Changed(StateField::kValue);
}

void ComboBox::SetItems(std::vector<std::string> items) {
    MutableState().items = std::move(items);
    // Replacing the items always clears the selection; AddItem keeps it.
    MutableState().value = -1;
    Changed(StateField::kItems);
    Changed(StateField::kValue);
}

void ComboBox::AddItem(std::string item) {
    MutableState().items.push_back(std::move(item));
    Changed(StateField::kItems);
}

void ComboBox::Clear() { SetItems({}); }

void ComboBox::SetItemIndex(std::int32_t index) {
    // An out-of-range index clears the selection instead of failing; for example, 5 with three
    // items gives -1. No event is raised.
    if (index < 0 || index >= static_cast<std::int32_t>(Items().size())) index = -1;
    if (index == ItemIndex()) return;
    MutableState().value = index;
    Changed(StateField::kValue);
}

std::string ComboBox::Text() const {
    return ItemIndex() >= 0 ? Items()[static_cast<std::size_t>(ItemIndex())] : std::string();
}

void ComboBox::UserChangedValue(std::int32_t value) {
    if (!Enabled()) return;
    // Re-picking the current item still raises both events, `OnClick` then `OnChange`.
    if (value < 0 || value >= static_cast<std::int32_t>(Items().size())) return;
    Guard([&] {
        MutableState().value = value;
        if (OnClick) OnClick(*this);
        if (OnChange) OnChange(*this);
    });
}

// ---- TrackBar ----

TrackBar::TrackBar(Widget* parent, std::string name)
    : Widget(parent, WidgetKind::kTrackBar, std::move(name)) {
    // The default range is 0 to 10.
    MutableState().min = 0;
    MutableState().max = 10;
    Changed(StateField::kRange);
}

// Raising min above max drags max along, and the other way round. For example, SetMin(15) on 0 to
// 10 gives 15 to 15, and `Clamp` then moves the position to 15 and raises `OnChange`.
void TrackBar::SetMin(std::int32_t min) { SetRange(min, std::max(min, Max())); }
void TrackBar::SetMax(std::int32_t max) { SetRange(std::min(Min(), max), max); }

void TrackBar::SetRange(std::int32_t min, std::int32_t max) {
    MutableState().min = min;
    MutableState().max = std::max(min, max);
    Changed(StateField::kRange);
    Clamp();
}

void TrackBar::SetPosition(std::int32_t position) {
    // `OnChange` fires only for a real change after clamping; for example, SetPosition(12) on 0 to
    // 10 at position 10 raises nothing.
    position = std::clamp(position, Min(), Max());
    if (position == Position()) return;
    MutableState().value = position;
    Changed(StateField::kValue);
    if (OnChange) OnChange(*this);
}

void TrackBar::SetFrequency(std::int32_t frequency) {
    MutableState().frequency = frequency;
    Changed(StateField::kRange);
}

void TrackBar::Clamp() { SetPosition(Position()); }

void TrackBar::UserChangedValue(std::int32_t value) {
    if (!Enabled()) return;
    Guard([&] {
        // User values are clamped the same way as programmatic ones.
        value = std::clamp(value, Min(), Max());
        if (value == Position()) return;
        MutableState().value = value;
        if (OnChange) OnChange(*this);
    });
}

// ---- Label, GroupBox ----

Label::Label(Widget* parent, std::string name, std::string caption)
    : Widget(parent, WidgetKind::kLabel, std::move(name)) {
    SetCaption(std::move(caption));  // reaches the peer of a control made after showing
}

GroupBox::GroupBox(Widget* parent, std::string name, std::string caption)
    : Widget(parent, WidgetKind::kGroupBox, std::move(name)) {
    SetCaption(std::move(caption));  // reaches the peer of a control made after showing
}

// ---- PageControl, TabSheet ----

PageControl::PageControl(Widget* parent, std::string name)
    : Widget(parent, WidgetKind::kPageControl, std::move(name)) {}

std::int32_t PageControl::PageCount() const {
    std::int32_t count = 0;
    // Only tab sheets count; other children are skipped, and indices number the sheets alone.
    for (Widget* child : Children()) count += child->Kind() == WidgetKind::kTabSheet;
    return count;
}

TabSheet* PageControl::Page(std::int32_t index) const {
    for (Widget* child : Children()) {
        // The post-decrement counts sheets down. Page(1) passes the first sheet (index 1 becomes
        // 0) and returns the second.
        if (child->Kind() == WidgetKind::kTabSheet && index-- == 0) {
            return static_cast<TabSheet*>(child);
        }
    }
    return nullptr;
}

void PageControl::SetActivePageIndex(std::int32_t index) {
    // An out-of-range index is ignored, and no `OnChange` is raised.
    if (index < 0 || index >= PageCount()) return;
    MutableState().value = index;
    PagesChanged();
    Changed(StateField::kValue);
}

void PageControl::PagesChanged() {
    std::int32_t index = 0;
    for (Widget* child : Children()) {
        if (child->Kind() != WidgetKind::kTabSheet) continue;
        // Only the sheet at the active index stays visible. SetVisible notifies each sheet's peer,
        // and `kItems` tells the control's peer the tabs changed.
        child->SetVisible(index++ == ActivePageIndex());
    }
    Changed(StateField::kItems);
}

void PageControl::UserChangedValue(std::int32_t value) {
    // Picking the page already active raises nothing.
    if (!Enabled() || value < 0 || value >= PageCount() || value == ActivePageIndex()) return;
    Guard([&] {
        MutableState().value = value;
        PagesChanged();
        if (OnChange) OnChange(*this);
    });
}

TabSheet::TabSheet(PageControl* parent, std::string name, std::string caption)
    : Widget(parent, WidgetKind::kTabSheet, std::move(name)) {
    SetCaption(std::move(caption));
    // This runs after the base constructor has registered the sheet, so the visibility pass
    // already counts it.
    parent->PagesChanged();
}

TabSheet::~TabSheet() = default;

// ---- Image ----

Image::Image(Widget* parent, std::string name)
    : Widget(parent, WidgetKind::kImage, std::move(name)) {}

void Image::SetPicture(image::Bitmap24 picture) {
    picture_ = std::move(picture);
    SyncBitmap();
}

void Image::ClearPicture() { SetPicture(image::Bitmap24()); }

void Image::Invalidate() { SyncBitmap(); }

void Image::SetStretch(bool stretch) {
    MutableState().stretch = stretch;
    Changed(StateField::kAppearance);
}

void Image::SyncBitmap() {
    // The state points at the `picture_` member. Invalidate re-sends it, so the peer is notified
    // even when the same picture object stays.
    MutableState().bitmap = picture_.Empty() ? nullptr : &picture_;
    Changed(StateField::kBitmap);
}

void Image::UserMouse(MouseAction action, std::int32_t x, std::int32_t y, bool left_held) {
    if (!Enabled()) return;
    // Any action other than down or move is treated as up.
    const MouseEvent& handler = action == MouseAction::kDown   ? OnMouseDown
                                : action == MouseAction::kMove ? OnMouseMove
                                                               : OnMouseUp;
    if (handler) Guard([&] { handler(*this, Args(x, y, left_held)); });
}

// ---- ProgressBar ----

ProgressBar::ProgressBar(Widget* parent, std::string name)
    : Widget(parent, WidgetKind::kProgressBar, std::move(name)) {
    // The default range is 0 to 100.
    MutableState().min = 0;
    MutableState().max = 100;
    Changed(StateField::kRange);
}

void ProgressBar::SetMin(std::int32_t min) {
    MutableState().min = min;
    // Min never exceeds max, and the position is re-clamped into the new range without any event.
    MutableState().max = std::max(min, Max());
    Changed(StateField::kRange);
    SetPosition(Position());
}

void ProgressBar::SetMax(std::int32_t max) {
    MutableState().max = max;
    MutableState().min = std::min(Min(), max);
    Changed(StateField::kRange);
    SetPosition(Position());
}

void ProgressBar::SetPosition(std::int32_t position) {
    position = std::clamp(position, Min(), Max());
    if (position == Position()) return;
    MutableState().value = position;
    Changed(StateField::kValue);
}

// ---- Edit ----

Edit::Edit(Widget* parent, std::string name) : Widget(parent, WidgetKind::kEdit, std::move(name)) {}

void Edit::SetText(std::string text) {
    const bool changed = text != Text();
    MutableState().caption = std::move(text);
    // The caret always returns to 0 and both fields go to the peer, even for an equal text;
    // `OnChange` needs a real change.
    MutableState().caret = 0;
    Changed(StateField::kCaption);
    Changed(StateField::kCaret);
    if (changed && OnChange) OnChange(*this);
}

void Edit::SetSelStart(std::int32_t caret) {
    // The caret is clamped to [0, text size in bytes]; for example, 99 on "12.5" gives 4.
    MutableState().caret = std::clamp(caret, 0, static_cast<std::int32_t>(Text().size()));
    Changed(StateField::kCaret);
}

bool Edit::UserChar(char32_t& ch, std::int32_t caret) {
    if (!Enabled()) return false;
    // The caret is stored before filtering, so `FilterChar` sees where the native control inserts.
    // `ch` may be rewritten, and an exception leaves `accept` false, rejecting the character.
    MutableState().caret = std::clamp(caret, 0, static_cast<std::int32_t>(Text().size()));
    bool accept = false;
    Guard([&] { accept = FilterChar(ch); });
    return accept;
}

void Edit::UserTextChanged(const std::string& text, std::int32_t caret) {
    // The native control also reports the texts written by SetText: those changed
    // nothing new and raise no second OnChange.
    const bool changed = text != Text();
    // No `Changed` is called here, since the native control already holds this text.
    MutableState().caption = text;
    MutableState().caret = std::clamp(caret, 0, static_cast<std::int32_t>(text.size()));
    if (changed && OnChange) Guard([this] { OnChange(*this); });
}

bool Edit::UserWheel(std::int32_t notches) {
    if (!Enabled()) return false;
    bool handled = false;
    // A disabled edit or a throwing `WheelNotches` reports the wheel as unhandled.
    Guard([&] { handled = WheelNotches(notches); });
    return handled;
}

}  // namespace corvex::ui
