// Widget: the base of every control and form of the dialogs.
//
// Widgets form a tree: each has a name (the control name dialogs and tests use, such as
// "btnOK"), a parent, bounds in logical units relative to the parent's client area,
// enabled and visible states, a caption, a hint, a tag and a font. Dialogs declare their
// controls as members, in parent-before-child order:
//
//     class TfrmExample : public ui::Form {
//         ui::GroupBox grpSettings{this, "grpSettings"};
//         ui::TrackBar trkAmount{&grpSettings, "trkAmount"};
//     };
//
// A child registers with its parent on construction and leaves it on destruction, so
// members are torn down children first. Widgets get their native peer when their form is
// first shown (or at once, if the form already has one); every state change is mirrored
// to the peer. Widgets are used on their form's thread only and are neither copied nor
// moved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_backend.h"

namespace corvex::ui {

using platform::Bounds;
using platform::FontStyle;
using platform::WidgetKind;

class Form;
class Widget;

using NotifyEvent = std::function<void(Widget& sender)>;

struct MouseArgs {
    std::int32_t x = 0;  // logical units in the widget
    std::int32_t y = 0;
    bool left_held = false;  // the left button is down
};
using MouseEvent = std::function<void(Widget& sender, const MouseArgs& args)>;

class Widget : protected platform::PeerClient {
  public:
    // `parent` may be nullptr only for forms.
    Widget(Widget* parent, WidgetKind kind, std::string name);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    WidgetKind Kind() const { return state_.kind; }
    const std::string& Name() const { return state_.name; }
    Widget* Parent() const { return parent_; }
    // The form this widget lives on (itself for a form).
    Form* OwnerForm();
    const std::vector<Widget*>& Children() const { return children_; }
    // Depth-first search of the descendants by name; nullptr when there is none.
    Widget* FindChild(std::string_view name);

    std::int32_t Left() const { return state_.bounds.left; }
    std::int32_t Top() const { return state_.bounds.top; }
    std::int32_t Width() const { return state_.bounds.width; }
    std::int32_t Height() const { return state_.bounds.height; }
    const Bounds& GetBounds() const { return state_.bounds; }
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    void SetLeft(std::int32_t left);
    void SetTop(std::int32_t top);
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);

    bool Enabled() const { return state_.enabled; }
    virtual void SetEnabled(bool enabled);
    bool Visible() const { return state_.visible; }
    virtual void SetVisible(bool visible);
    // Visible and every ancestor visible.
    bool Showing() const;

    const std::string& Caption() const { return state_.caption; }
    void SetCaption(std::string caption);
    const std::string& Hint() const { return state_.hint; }
    void SetHint(std::string hint);
    std::intptr_t Tag() const { return tag_; }
    void SetTag(std::intptr_t tag) { tag_ = tag; }
    // A widget uses its parent's font until it is given its own (set a form's font, and
    // its controls follow).
    const FontStyle& Font() const { return state_.font; }
    void SetFont(FontStyle font);
    bool ParentFont() const { return parent_font_; }
    std::uint32_t Colour() const { return state_.colour; }
    void SetColour(std::uint32_t colour);

    // Keyboard focus (controls) or activation (forms).
    void SetFocus();

    // What the backend mirrors; read-only for everyone but the widget.
    const platform::WidgetState& State() const { return state_; }
    platform::NativePeer* Peer() const { return peer_.get(); }

  protected:
    platform::WidgetState& MutableState() { return state_; }
    // Tells the peer (if any) that `field` changed.
    void Changed(platform::StateField field);

    // Creates the peers of this widget and its descendants that do not have one yet.
    void CreatePeers();
    // Destroys the peers of the descendants and of this widget.
    void DestroyPeers();

    // Runs an event handler; an exception becomes the standard error box, as the
    // dialog's event loop shows it, and is swallowed.
    static void Guard(const std::function<void()>& action);

  private:
    void ApplyFont(const FontStyle& font);
    void AddChild(Widget* child);
    void RemoveChild(Widget* child);

    Widget* parent_;
    std::vector<Widget*> children_;
    platform::WidgetState state_;
    std::intptr_t tag_ = 0;
    bool parent_font_ = true;
    std::unique_ptr<platform::NativePeer> peer_;
};

}  // namespace corvex::ui
