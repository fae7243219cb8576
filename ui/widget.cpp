/*
 * Keeps the widget tree and mirrors each state change to the widget's native peer. Setters return
 * early when the value is unchanged, so `Changed` reaches the peer only for real changes. Peers
 * are created parent first, so a child's peer always has its parent's peer to attach to, and they
 * are destroyed children first.
 */
#include "ui/widget.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "platform/messages.h"
#include "ui/form.h"

namespace corvex::ui {

using platform::StateField;

// The child copies its parent's current font. If the parent already has a peer, as on a form
// already shown, the child gets its own peer at once.
Widget::Widget(Widget* parent, WidgetKind kind, std::string name) : parent_(parent) {
    state_.kind = kind;
    state_.name = std::move(name);
    if (parent_ != nullptr) {
        state_.font = parent_->state_.font;
        parent_->AddChild(this);
        if (parent_->peer_ != nullptr) CreatePeers();
    }
}

Widget::~Widget() {
    // Children lose their peers and their parent link first, so their own destructors later skip
    // `RemoveChild` on this dying widget.
    for (Widget* child : children_) {
        child->DestroyPeers();
        child->parent_ = nullptr;
    }
    children_.clear();
    peer_.reset();
    if (parent_ != nullptr) parent_->RemoveChild(this);
}

Form* Widget::OwnerForm() {
    Widget* widget = this;
    while (widget->parent_ != nullptr) widget = widget->parent_;
    // A tree whose root is not a form gives nullptr.
    return widget->Kind() == WidgetKind::kForm ? static_cast<Form*>(widget) : nullptr;
}

Widget* Widget::FindChild(std::string_view name) {
    // Pre-order and depth-first: with duplicate names, the first child's subtree wins over later
    // siblings.
    for (Widget* child : children_) {
        if (child->Name() == name) return child;
        if (Widget* found = child->FindChild(name)) return found;
    }
    return nullptr;
}

void Widget::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                       std::int32_t height) {
    // Negative sizes are stored as 0; for example, SetWidth(-5) keeps a width of 0.
    const Bounds bounds{left, top, std::max(width, 0), std::max(height, 0)};
    if (bounds == state_.bounds) return;
    state_.bounds = bounds;
    Changed(StateField::kBounds);
}

void Widget::SetLeft(std::int32_t left) { SetBounds(left, Top(), Width(), Height()); }
void Widget::SetTop(std::int32_t top) { SetBounds(Left(), top, Width(), Height()); }
void Widget::SetWidth(std::int32_t width) { SetBounds(Left(), Top(), width, Height()); }
void Widget::SetHeight(std::int32_t height) { SetBounds(Left(), Top(), Width(), height); }

void Widget::SetEnabled(bool enabled) {
    if (state_.enabled == enabled) return;
    state_.enabled = enabled;
    Changed(StateField::kEnabled);
}

void Widget::SetVisible(bool visible) {
    if (state_.visible == visible) return;
    state_.visible = visible;
    Changed(StateField::kVisible);
}

bool Widget::Showing() const {
    for (const Widget* widget = this; widget != nullptr; widget = widget->parent_) {
        if (!widget->state_.visible) return false;
    }
    return true;
}

void Widget::SetCaption(std::string caption) {
    if (state_.caption == caption) return;
    state_.caption = std::move(caption);
    Changed(StateField::kCaption);
}

void Widget::SetHint(std::string hint) {
    if (state_.hint == hint) return;
    state_.hint = std::move(hint);
    Changed(StateField::kHint);
}

// This cuts the link to the parent's font, so later fonts set on the parent no longer reach this
// widget.
void Widget::SetFont(FontStyle font) {
    parent_font_ = false;
    ApplyFont(font);
}

void Widget::ApplyFont(const FontStyle& font) {
    // An equal font returns here before any child is visited.
    if (state_.font == font) return;
    state_.font = font;
    Changed(StateField::kFont);
    // The font passes only to children still following their parent, and recursively to their
    // followers.
    for (Widget* child : children_) {
        if (child->parent_font_) child->ApplyFont(font);
    }
}

void Widget::SetColour(std::uint32_t colour) {
    if (state_.colour == colour) return;
    state_.colour = colour;
    Changed(StateField::kColour);
}

void Widget::SetFocus() {
    if (peer_ != nullptr) peer_->Focus();
}

void Widget::Changed(StateField field) {
    if (peer_ != nullptr) peer_->Update(field);
}

void Widget::CreatePeers() {
    if (peer_ == nullptr) {
        platform::NativePeer* parent_peer = nullptr;
        // A form's peer hangs under its owner form's peer, or under none; a control's peer hangs
        // under its parent's peer.
        if (Kind() == WidgetKind::kForm) {
            if (Form* owner = static_cast<Form*>(this)->Owner()) parent_peer = owner->Peer();
        } else if (parent_ != nullptr) {
            parent_peer = parent_->peer_.get();
        }
        peer_ = platform::CreatePeer(state_, *this, parent_peer);
    }
    // This recurses even when this widget already had a peer, so children added later get theirs.
    for (Widget* child : children_) child->CreatePeers();
}

void Widget::DestroyPeers() {
    for (Widget* child : children_) child->DestroyPeers();
    peer_.reset();
}

void Widget::Guard(const std::function<void()>& action) {
    // `bad_alloc` is caught before `std::exception` because it derives from it; the other order
    // would show its `what()` text instead of the out-of-memory message.
    try {
        action();
    } catch (const std::bad_alloc&) {
        platform::ShowErrorMessage(platform::kOutOfMemoryMessage);
    } catch (const std::exception& error) {
        platform::ShowErrorMessage(error.what());
    } catch (...) {
        platform::ShowErrorMessage("Unexpected error.");
    }
}

void Widget::AddChild(Widget* child) { children_.push_back(child); }

void Widget::RemoveChild(Widget* child) { std::erase(children_, child); }

}  // namespace corvex::ui
