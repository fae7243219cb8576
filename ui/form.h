// Form: a top-level window of a dialog, and the message bus between worker threads and
// forms.
//
// Lifecycle as the dialogs expect it:
// - The derived class's constructor is the form's creation (FormCreate): it sets up its
//   controls, creates its companion forms hidden and installs message handlers.
// - ShowModal() (or Show()) makes the form visible, runs OnShow, then processes messages
//   until ModalResult becomes non-zero. Closing (Close(), the close button, or a
//   ModalResult set by a button) asks OnCloseQuery; when it agrees, OnClose runs and the
//   form is hidden; a modal form then returns its ModalResult. Hiding runs OnHide.
// - Every form is in the plug-in's list of open forms from construction to destruction.
//   PostToAllForms posts a message to every form in the list, in creation order; it is
//   processed later, in order, on the form's thread, by the handler installed for its
//   number (forms without a handler ignore it).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui_backend.h"
#include "ui/widget.h"

namespace corvex::ui {

inline constexpr std::int32_t kModalResultNone = 0;
inline constexpr std::int32_t kModalResultOk = 1;
inline constexpr std::int32_t kModalResultCancel = 2;

using platform::FormStyle;

// A posted window message: number (0x8000 and up) and its two parameters.
struct Message {
    std::uint32_t message = 0;
    std::intptr_t wparam = 0;
    std::intptr_t lparam = 0;
    // WParam as the handlers read it: a 32-bit signed value.
    std::int32_t WParamInt() const { return static_cast<std::int32_t>(wparam); }
};

enum class FormPosition : std::uint8_t {
    kDesigned,         // Left and Top as set
    kScreenCenter,     // centred on the screen at the first showing
    kOwnerFormCenter,  // centred on the owner (on the screen without one)
};

enum class CloseAction : std::uint8_t { kNone, kHide, kFree };

class Form : public Widget {
  public:
    // `owner` (may be nullptr) keeps this form above it; `name` is "frmPreview" and such.
    explicit Form(Form* owner, std::string name, std::string caption = {});
    ~Form() override;

    Form* Owner() const { return owner_; }

    // Client area size; the outer Width()/Height() follow from the frame of the style.
    std::int32_t ClientWidth() const;
    std::int32_t ClientHeight() const;
    void SetClientSize(std::int32_t width, std::int32_t height);
    FormStyle Style() const { return State().form_style; }
    void SetStyle(FormStyle style);
    FormPosition Position() const { return position_; }
    void SetPosition(FormPosition position) { position_ = position; }

    // Shows the form modally and returns its ModalResult (see above).
    std::int32_t ShowModal();
    bool Modal() const { return modal_; }
    std::int32_t ModalResult() const { return modal_result_; }
    void SetModalResult(std::int32_t result) { modal_result_ = result; }
    // Shows the form non-modally (runs OnShow when it was hidden).
    void Show();
    // Hides the form (runs OnHide when it was visible).
    void Hide();
    // Modal: sets ModalResult to Cancel (the loop then closes). Otherwise asks
    // OnCloseQuery, runs OnClose and hides the form.
    void Close();
    void BringToFront() { SetFocus(); }
    void SetVisible(bool visible) override;

    // DPI of the monitor the form is on (96 while it has no native window).
    std::int32_t Dpi() const;

    // Handler for posted message `number` (replaces an earlier one).
    void OnMessage(std::uint32_t number, std::function<void(const Message&)> handler);
    // Posts a message to this form only; any thread. Returns false when it was lost.
    bool Post(std::uint32_t message, std::intptr_t wparam = 0, std::intptr_t lparam = 0);

    std::function<void(Form& sender)> OnShow;
    std::function<void(Form& sender)> OnHide;
    std::function<void(Form& sender, bool& can_close)> OnCloseQuery;
    std::function<void(Form& sender, CloseAction& action)> OnClose;
    std::function<void(Form& sender)> OnActivate;
    std::function<void(Form& sender)> OnDeactivate;
    std::function<void(Form& sender)> OnDpiChanged;

    // Runs a posted message's handler (the backend calls this through MessageArrived).
    void DispatchMessage(const Message& message);

  protected:
    void UserClose() override;
    void UserActivated() override;
    void UserDeactivated() override;
    void UserMoved(std::int32_t left, std::int32_t top) override;
    void DpiChanged(std::int32_t dpi) override;
    void MessageArrived(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override;

  private:
    bool CloseQueryAndClose();
    void PlaceForShowing();
    // Creates the native windows of the form and its controls on first use.
    void EnsurePeer();

    Form* owner_;
    FormPosition position_ = FormPosition::kDesigned;
    bool placed_ = false;
    bool modal_ = false;
    std::int32_t modal_result_ = kModalResultNone;
    std::map<std::uint32_t, std::function<void(const Message&)>> handlers_;
};

// Posts a message to every open form of the plug-in, in creation order, and returns 0.
// Callable from any thread.
std::int32_t PostToAllForms(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam);

// The open forms, in creation order (UI thread only; for tests and tools).
std::vector<Form*> OpenForms();

// Size of the primary screen's work area in logical units.
struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
ScreenSize Screen();

}  // namespace corvex::ui
