// The controls of the dialogs. Event semantics dialogs rely on:
// - TrackBar: setting Position in code clamps it to [Min, Max] and raises OnChange when
//   the position changes; so does a user move. Changing the range may move the position
//   (and then raises OnChange).
// - ComboBox: setting ItemIndex in code raises nothing; a user pick raises OnClick then
//   OnChange.
// - CheckBox: setting Checked in code raises OnClick when the state changes, as a user
//   click does.
// - Button: a click (user, Enter/Escape on a default/cancel button, or Click() in code)
//   sets the form's ModalResult to the button's ModalResult when that is non-zero, then
//   raises OnClick. Disabled or hidden buttons cannot be clicked by the user.
// - SpeedButton: the mouse goes down (OnMouseDown), up (OnMouseUp) and then the click
//   (OnClick). In a group (GroupIndex non-zero) a click makes it the one button down.
// - ProgressBar: Position is kept within [Min, Max]; a value above Max shows a full bar.
// - PageControl: its TabSheet children are the pages in creation order; only the active
//   one is visible. Setting ActivePageIndex in code raises nothing; a user switch raises
//   OnChange.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap24.h"
#include "ui/widget.h"

namespace corvex::ui {

class Button : public Widget {
  public:
    Button(Widget* parent, std::string name, std::string caption = {});

    // Programmatic or simulated click (ignores enabled state; tests use the driver).
    void Click();
    std::int32_t ModalResult() const { return modal_result_; }
    void SetModalResult(std::int32_t result) { modal_result_ = result; }
    bool Default() const { return State().is_default; }
    void SetDefault(bool is_default);
    bool Cancel() const { return State().is_cancel; }
    void SetCancel(bool is_cancel);

    NotifyEvent OnClick;

  protected:
    void UserClicked() override;

  private:
    std::int32_t modal_result_ = 0;
};

class SpeedButton : public Widget {
  public:
    SpeedButton(Widget* parent, std::string name);

    void Click();
    bool Down() const { return State().value != 0; }
    void SetDown(bool down);
    std::int32_t GroupIndex() const { return State().group_index; }
    void SetGroupIndex(std::int32_t index);
    bool Flat() const { return State().flat; }
    void SetFlat(bool flat);
    // The picture on the button (copied).
    const image::Bitmap24& Glyph() const { return glyph_; }
    void SetGlyph(const image::Bitmap24& glyph);

    NotifyEvent OnClick;
    MouseEvent OnMouseDown;
    MouseEvent OnMouseUp;

  protected:
    void UserClicked() override;
    void UserMouse(platform::MouseAction action, std::int32_t x, std::int32_t y,
                   bool left_held) override;

  private:
    image::Bitmap24 glyph_;
};

class CheckBox : public Widget {
  public:
    CheckBox(Widget* parent, std::string name, std::string caption = {});

    bool Checked() const { return State().value != 0; }
    // Raises OnClick when the state changes.
    void SetChecked(bool checked);

    NotifyEvent OnClick;

  protected:
    void UserChangedValue(std::int32_t value) override;
};

class ComboBox : public Widget {
  public:
    ComboBox(Widget* parent, std::string name);

    const std::vector<std::string>& Items() const { return State().items; }
    void SetItems(std::vector<std::string> items);  // ItemIndex becomes -1
    void AddItem(std::string item);
    void Clear();  // no items, ItemIndex -1
    std::int32_t ItemIndex() const { return State().value; }
    // -1 or an index into Items(); anything else selects nothing. Raises nothing.
    void SetItemIndex(std::int32_t index);
    // The selected item's text, or empty.
    std::string Text() const;

    NotifyEvent OnClick;
    NotifyEvent OnChange;

  protected:
    void UserChangedValue(std::int32_t value) override;
};

class TrackBar : public Widget {
  public:
    TrackBar(Widget* parent, std::string name);  // range 0 to 10, position 0

    std::int32_t Min() const { return State().min; }
    std::int32_t Max() const { return State().max; }
    std::int32_t Position() const { return State().value; }
    std::int32_t Frequency() const { return State().frequency; }
    void SetMin(std::int32_t min);
    void SetMax(std::int32_t max);
    void SetRange(std::int32_t min, std::int32_t max);
    // Clamped to [Min, Max]; raises OnChange when the position changes.
    void SetPosition(std::int32_t position);
    void SetFrequency(std::int32_t frequency);

    NotifyEvent OnChange;

  protected:
    void UserChangedValue(std::int32_t value) override;

  private:
    void Clamp();
};

class Label : public Widget {
  public:
    Label(Widget* parent, std::string name, std::string caption = {});
};

class GroupBox : public Widget {
  public:
    GroupBox(Widget* parent, std::string name, std::string caption = {});
};

class TabSheet;

class PageControl : public Widget {
  public:
    PageControl(Widget* parent, std::string name);

    std::int32_t PageCount() const;
    TabSheet* Page(std::int32_t index) const;
    std::int32_t ActivePageIndex() const { return State().value; }
    // Shows page `index` and hides the others; raises nothing.
    void SetActivePageIndex(std::int32_t index);

    NotifyEvent OnChange;

  protected:
    void UserChangedValue(std::int32_t value) override;

  private:
    friend class TabSheet;
    void PagesChanged();
};

class TabSheet : public Widget {
  public:
    // `parent` is the page control; the sheet fills its client area.
    TabSheet(PageControl* parent, std::string name, std::string caption = {});
    ~TabSheet() override;
};

class Image : public Widget {
  public:
    Image(Widget* parent, std::string name);

    // The picture; draw into it, then call Invalidate() to show the change.
    image::Bitmap24& Picture() { return picture_; }
    const image::Bitmap24& Picture() const { return picture_; }
    void SetPicture(image::Bitmap24 picture);  // takes it over and shows it
    void ClearPicture();                       // no picture
    void Invalidate();
    bool Stretch() const { return State().stretch; }
    void SetStretch(bool stretch);

    MouseEvent OnMouseDown;
    MouseEvent OnMouseMove;
    MouseEvent OnMouseUp;

  protected:
    void UserMouse(platform::MouseAction action, std::int32_t x, std::int32_t y,
                   bool left_held) override;

  private:
    void SyncBitmap();
    image::Bitmap24 picture_;
};

class ProgressBar : public Widget {
  public:
    ProgressBar(Widget* parent, std::string name);  // range 0 to 100, position 0

    std::int32_t Min() const { return State().min; }
    std::int32_t Max() const { return State().max; }
    std::int32_t Position() const { return State().value; }
    void SetMin(std::int32_t min);
    void SetMax(std::int32_t max);
    void SetPosition(std::int32_t position);  // kept within [Min, Max]
};

// Single-line edit. The user's typing goes through FilterChar (override it to filter or
// replace characters); Enter and the mouse wheel reach it as characters 13 and
// WheelNotches.
class Edit : public Widget {
  public:
    Edit(Widget* parent, std::string name);

    const std::string& Text() const { return State().caption; }
    // Replaces the text; the caret goes to the start, as with the native control.
    void SetText(std::string text);
    // Caret position in characters (bytes: the texts of edits are ASCII).
    std::int32_t SelStart() const { return State().caret; }
    void SetSelStart(std::int32_t caret);

    NotifyEvent OnChange;  // the text changed (by the user or by code)

  protected:
    // A typed character with the caret before it: return false to drop it, or change `ch`.
    virtual bool FilterChar(char32_t& ch) {
        (void)ch;
        return true;
    }
    // Mouse wheel notches (> 0 up); return true when handled.
    virtual bool WheelNotches(std::int32_t notches) {
        (void)notches;
        return false;
    }

    bool UserChar(char32_t& ch, std::int32_t caret) override;
    void UserTextChanged(const std::string& text, std::int32_t caret) override;
    bool UserWheel(std::int32_t notches) override;
};

}  // namespace corvex::ui
