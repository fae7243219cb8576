/*
 * Keeps a process-wide registry of forms, each paired with its native window once that window
 * exists. Any thread can post to a form by looking up its window under one lock. A form joins the
 * registry when constructed, gets its posting target when EnsurePeer first creates its native
 * windows, and leaves the registry before those windows are destroyed. ShowModal, Show, Hide and
 * Close drive the OnShow, OnCloseQuery, OnClose and OnHide events, and posted messages return
 * through MessageArrived to the handler installed for their number.
 */
#include "ui/form.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/messages.h"

namespace corvex::ui {

using platform::StateField;

namespace {

// The plug-in's list of open forms. Worker threads read it while posting, so every
// access, and every change of a form's posting target, holds the lock.
struct FormRegistry {
    std::mutex mutex;
    std::vector<Form*> forms;
    std::vector<platform::NativePeer*> peers;  // parallel to forms; nullptr: no window yet
};

FormRegistry& Registry() {
    // A function-local static, created on first use under the language's thread-safe
    // initialisation.
    static FormRegistry registry;
    return registry;
}

// Only EnsurePeer calls this, once the native window exists. Until then Post and PostToAllForms
// skip the form.
void SetPostingPeer(Form* form, platform::NativePeer* peer) {
    FormRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (std::size_t i = 0; i < registry.forms.size(); ++i) {
        if (registry.forms[i] == form) registry.peers[i] = peer;
    }
}

}  // namespace

Form::Form(Form* owner, std::string name, std::string caption)
    : Widget(nullptr, WidgetKind::kForm, std::move(name)), owner_(owner) {
    MutableState().caption = std::move(caption);
    MutableState().visible = false;
    // Registered with a null peer: OpenForms lists the form from now on, but it receives no posts
    // until its native window is created.
    FormRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.forms.push_back(this);
    registry.peers.push_back(nullptr);
}

Form::~Form() {
    {
        // The entry is removed under the lock before the native windows are destroyed, so a worker
        // thread posting at the same moment can no longer reach them.
        FormRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        const auto it = std::find(registry.forms.begin(), registry.forms.end(), this);
        if (it != registry.forms.end()) {
            registry.peers.erase(registry.peers.begin() + (it - registry.forms.begin()));
            registry.forms.erase(it);
        }
    }
    DestroyPeers();
}

void Form::SetClientSize(std::int32_t width, std::int32_t height) {
    const platform::FrameExtents frame = platform::FormFrame(Style());
    // The outer size is the requested client size plus the style's frame, and the form keeps its
    // current Left and Top.
    SetBounds(Left(), Top(), width + frame.left + frame.right, height + frame.top + frame.bottom);
}

std::int32_t Form::ClientWidth() const {
    const platform::FrameExtents frame = platform::FormFrame(Style());
    // Clamped to 0 when the outer width is smaller than the frame.
    return std::max(0, Width() - frame.left - frame.right);
}

std::int32_t Form::ClientHeight() const {
    const platform::FrameExtents frame = platform::FormFrame(Style());
    return std::max(0, Height() - frame.top - frame.bottom);
}

void Form::SetStyle(FormStyle style) {
    // The client size is read under the old style, so the client area keeps its size and the outer
    // bounds follow the new frame.
    const std::int32_t client_width = ClientWidth();
    const std::int32_t client_height = ClientHeight();
    MutableState().form_style = style;
    Changed(StateField::kAppearance);
    SetClientSize(client_width, client_height);
}

void Form::EnsurePeer() {
    if (Peer() != nullptr) return;
    CreatePeers();
    SetPostingPeer(this, Peer());
}

void Form::PlaceForShowing() {
    // Placement happens only at the first showing. Later showings keep the form where it is,
    // including where the user moved it, which UserMoved records.
    if (placed_) return;
    placed_ = true;
    const ScreenSize screen = Screen();
    if (position_ == FormPosition::kScreenCenter ||
        (position_ == FormPosition::kOwnerFormCenter && owner_ == nullptr)) {
        // Centred in integer arithmetic: a form 420 wide on a screen 1920 wide gets Left = (1920 -
        // 420) / 2 = 750.
        SetBounds((screen.width - Width()) / 2, (screen.height - Height()) / 2, Width(), Height());
    } else if (position_ == FormPosition::kOwnerFormCenter) {
        SetBounds(owner_->Left() + (owner_->Width() - Width()) / 2,
                  owner_->Top() + (owner_->Height() - Height()) / 2, Width(), Height());
    }
}

std::int32_t Form::ShowModal() {
    EnsurePeer();
    PlaceForShowing();
    // Clears any result left from an earlier showing or set beforehand, so the loop does not end
    // at once.
    modal_result_ = kModalResultNone;
    modal_ = true;
    if (!Visible()) {
        MutableState().visible = true;
        if (OnShow) Guard([this] { OnShow(*this); });
    }
    // A result ends the loop only when OnCloseQuery agrees and OnClose does not answer kNone.
    // Otherwise the result is cleared and the loop keeps running.
    const auto done = [this] {
        if (modal_result_ == kModalResultNone) return false;
        if (CloseQueryAndClose()) return true;
        modal_result_ = kModalResultNone;
        return false;
    };
    // The predicate is checked once before the loop, because OnShow may already have set a result.
    if (!done()) platform::RunModalLoop(*Peer(), done);
    if (modal_result_ == kModalResultNone) {
        // The loop gave up (a headless test whose dialog never closed): treat as Cancel.
        platform::DebugOutput("Modal loop of " + Name() + " ended without a result");
        modal_result_ = kModalResultCancel;
    }
    modal_ = false;
    Hide();
    return modal_result_;
}

void Form::Show() {
    EnsurePeer();
    PlaceForShowing();
    if (!Visible()) {
        MutableState().visible = true;
        if (OnShow) Guard([this] { OnShow(*this); });
        Changed(StateField::kVisible);
    }
}

void Form::Hide() {
    if (!Visible()) return;
    MutableState().visible = false;
    Changed(StateField::kVisible);
    if (OnHide) Guard([this] { OnHide(*this); });
}

void Form::SetVisible(bool visible) {
    if (visible) {
        Show();
    } else {
        Hide();
    }
}

void Form::Close() {
    if (modal_) {
        // The modal loop's predicate runs the close query afterwards, so nothing more happens
        // here.
        modal_result_ = kModalResultCancel;
        return;
    }
    if (CloseQueryAndClose()) Hide();
}

bool Form::CloseQueryAndClose() {
    bool can_close = true;
    if (OnCloseQuery) Guard([&] { OnCloseQuery(*this, can_close); });
    if (!can_close) return false;
    // Only kNone keeps the form open. kHide and kFree both let it close, and the caller hides it.
    CloseAction action = CloseAction::kHide;
    if (OnClose) Guard([&] { OnClose(*this, action); });
    return action != CloseAction::kNone;
}

std::int32_t Form::Dpi() const {
    // Without a native window, the primary screen's DPI is used.
    return Peer() != nullptr ? Peer()->Dpi() : platform::PrimaryScreen().dpi;
}

void Form::OnMessage(std::uint32_t number, std::function<void(const Message&)> handler) {
    handlers_[number] = std::move(handler);
}

bool Form::Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) {
    FormRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (std::size_t i = 0; i < registry.forms.size(); ++i) {
        // Returns false when the form has no native window yet or is no longer registered.
        if (registry.forms[i] == this && registry.peers[i] != nullptr) {
            return platform::PostToPeer(*registry.peers[i], message, wparam, lparam);
        }
    }
    return false;
}

void Form::DispatchMessage(const Message& message) {
    const auto it = handlers_.find(message.message);
    if (it == handlers_.end() || !it->second) return;
    // Copy: the handler may replace itself.
    const auto handler = it->second;
    Guard([&] { handler(message); });
}

void Form::UserClose() {
    Guard([this] { Close(); });
}

void Form::UserActivated() {
    if (OnActivate) Guard([this] { OnActivate(*this); });
}

void Form::UserDeactivated() {
    if (OnDeactivate) Guard([this] { OnDeactivate(*this); });
}

void Form::UserMoved(std::int32_t left, std::int32_t top) {
    // The native window is already there; only the model follows.
    MutableState().bounds.left = left;
    MutableState().bounds.top = top;
}

void Form::DpiChanged(std::int32_t /*dpi*/) {
    if (OnDpiChanged) Guard([this] { OnDpiChanged(*this); });
}

void Form::MessageArrived(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) {
    DispatchMessage(Message{message, wparam, lparam});
}

std::int32_t PostToAllForms(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) {
    FormRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Forms without a native window are skipped. The outcome of each post is not checked, and 0 is
    // returned in every case.
    for (platform::NativePeer* peer : registry.peers) {
        if (peer != nullptr) platform::PostToPeer(*peer, message, wparam, lparam);
    }
    return 0;
}

std::vector<Form*> OpenForms() {
    FormRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Returns a copy taken under the lock.
    return registry.forms;
}

ScreenSize Screen() {
    const platform::ScreenInfo info = platform::PrimaryScreen();
    return {info.width, info.height};
}

}  // namespace corvex::ui
