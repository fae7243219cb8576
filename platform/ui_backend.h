// The one interface through which the portable widget model (ui/) talks to a windowing
// system. platform/win32 makes every widget a real native control; platform/posix is
// headless and keeps nothing but an in-process message queue per UI thread.
//
// Division of work:
// - ui/ owns every widget and its WidgetState, the single source of truth of what a
//   control shows. It creates one NativePeer per widget and calls Update(field) whenever
//   a part of the state changes. Drawing into bitmaps, event semantics, clamping and
//   layout are all done in ui/; the backend only mirrors the state.
// - The backend reports what the user did through the widget's PeerClient, always on the
//   widget's UI thread. The backend never writes WidgetState itself.
// - Posted messages (numbers 0x8000 and up, as window messages in the application range)
//   reach the form's PeerClient::MessageArrived later, in posting order, on the form's
//   thread.
//
// Units: every coordinate and size is in logical units, 1 unit = 1 pixel at 96 DPI.
// Controls are placed relative to their parent's client area; forms in screen
// coordinates. The backend scales by the DPI of the form's monitor when it creates or
// moves native windows, and scales mouse positions back before reporting them.
// Texts are UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvex::image {
class Bitmap24;
}

namespace corvex::platform {

enum class WidgetKind : std::uint8_t {
    kForm,
    kButton,
    kSpeedButton,  // flat push button with a glyph; grouped ones stay down one at a time
    kCheckBox,
    kComboBox,  // drop-down list without typing
    kTrackBar,
    kLabel,
    kGroupBox,
    kPageControl,  // the tab strip; its pages are kTabSheet children
    kTabSheet,     // a page: a plain container, shown only while it is the active page
    kImage,        // shows `bitmap`, stretched to the bounds or 1:1 from the top-left
    kProgressBar,
    kEdit,  // single-line edit (the numeric edit builds on it)
};

enum class FormStyle : std::uint8_t {
    kDialog,      // caption bar with a close button, fixed frame
    kFixedFrame,  // caption bar without any border icons (cannot be closed by the user)
    kToolWindow,  // small caption bar, no border icons, fixed frame
    kPopup,       // no frame and no caption bar
};

// Colours are 0x00RRGGBB; kDefaultColour means "the system's colour for this kind".
inline constexpr std::uint32_t kDefaultColour = 0xFF000000u;

struct Bounds {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Frame thickness of a form style, logical units: outer size = client size + frame.
struct FrameExtents {
    std::int32_t left = 0;
    std::int32_t top = 0;  // includes the caption bar
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct FontStyle {
    std::string face;             // empty: the system's dialog font
    std::int32_t point_size = 0;  // 0: the dialog font's size
    bool bold = false;
    std::uint32_t colour = kDefaultColour;  // text colour
    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// Everything a native peer may show. Fields that do not apply to a kind are ignored.
struct WidgetState {
    WidgetKind kind = WidgetKind::kForm;
    std::string name;     // widget name ("btnOK"); the native control is tagged with it
    std::string caption;  // form, button, check box, label, group box, tab sheet; edit text
    std::string hint;     // tool tip
    Bounds bounds;
    bool enabled = true;
    bool visible = true;
    FontStyle font;
    std::uint32_t colour = kDefaultColour;  // background of forms, labels, images

    // Track bar position, progress position, combo item index (-1 none), check box
    // state (0 or 1), active page index of a page control, speed button down (0 or 1).
    std::int32_t value = 0;
    std::int32_t min = 0;  // track bar and progress bar range
    std::int32_t max = 0;
    std::int32_t frequency = 1;      // track bar tick spacing
    std::vector<std::string> items;  // combo box entries

    // Image picture or speed button glyph; owned by ui/, valid until the next Update of
    // kBitmap or the peer's destruction. nullptr: nothing (image cleared to `colour`).
    const image::Bitmap24* bitmap = nullptr;
    bool stretch = false;  // image: scale the bitmap to the bounds

    bool is_default = false;       // button: pressed by Enter
    bool is_cancel = false;        // button: pressed by Escape
    bool flat = false;             // speed button
    std::int32_t group_index = 0;  // speed buttons with the same non-zero index are a group
    std::int32_t caret = 0;        // edit: caret position in characters (no selection)

    FormStyle form_style = FormStyle::kDialog;  // forms only
};

// Which part of a WidgetState changed.
enum class StateField : std::uint8_t {
    kCaption,
    kHint,
    kBounds,
    kEnabled,
    kVisible,  // forms: shown non-modally or hidden
    kFont,
    kColour,
    kValue,
    kRange,  // min, max, frequency
    kItems,
    kBitmap,  // the bitmap pointer or the pixels it points to changed
    kCaret,
    kAppearance,  // stretch, is_default, is_cancel, flat, group_index, form_style
};

enum class MouseAction : std::uint8_t { kDown, kMove, kUp };

// What the backend reports to a widget. ui/ implements it; every call comes on the
// widget's UI thread and may run arbitrary dialog code (including destroying other
// widgets and running a nested modal loop). ui/ never lets an exception escape from
// these calls.
class PeerClient {
  public:
    // Buttons and speed buttons: pressed and released by the user (or by Enter/Escape on
    // a default/cancel button).
    virtual void UserClicked() {}
    // Check box toggled (new state 0/1), combo box item picked (index), track bar moved
    // (position), page control switched (page index). The backend already shows it.
    virtual void UserChangedValue(std::int32_t /*value*/) {}
    // Mouse on an image or speed button; x, y in the widget's logical coordinates;
    // left_held tells whether the left button is down (also during kMove).
    virtual void UserMouse(MouseAction /*action*/, std::int32_t /*x*/, std::int32_t /*y*/,
                           bool /*left_held*/) {}
    // Edit: a typed character, before it reaches the text; `caret` is the caret position
    // before it. Returns false to drop it; may replace `ch` (the backend then inserts the
    // replacement). The edit's state may have been updated during the call.
    virtual bool UserChar(char32_t& /*ch*/, std::int32_t /*caret*/) { return true; }
    // Edit: the text changed by the user's typing (after an accepted character, a paste
    // or a deletion); `caret` is where the caret is now.
    virtual void UserTextChanged(const std::string& /*text*/, std::int32_t /*caret*/) {}
    // Edit: mouse wheel over or focused; `notches` > 0 is up (away from the user).
    // Returns true when handled.
    virtual bool UserWheel(std::int32_t /*notches*/) { return false; }

    // Forms only.
    virtual void UserClose() {}        // the close button or Alt+F4
    virtual void UserActivated() {}    // the form became the active window
    virtual void UserDeactivated() {}  // another window became active
    virtual void UserMoved(std::int32_t /*left*/, std::int32_t /*top*/) {}  // by dragging
    virtual void DpiChanged(std::int32_t /*dpi*/) {}  // moved to a monitor of another DPI
    virtual void MessageArrived(std::uint32_t /*message*/, std::intptr_t /*wparam*/,
                                std::intptr_t /*lparam*/) {}

  protected:
    ~PeerClient() = default;
};

// The native side of one widget. Destroying it destroys the native control (children's
// peers are always destroyed before their parent's) and drops messages still queued for
// it.
class NativePeer {
  public:
    virtual ~NativePeer() = default;
    NativePeer() = default;
    NativePeer(const NativePeer&) = delete;
    NativePeer& operator=(const NativePeer&) = delete;

    // Re-reads one part of the state given at creation.
    virtual void Update(StateField field) = 0;
    // Forms: DPI of the monitor the form is on (96 = 100 %).
    virtual std::int32_t Dpi() const = 0;
    // Forms: raise above other windows and activate; controls: take the keyboard focus.
    virtual void Focus() = 0;
};

// Creates the peer of a widget, visible or not as `state` says (a form starts hidden
// whatever `state.visible` says, until Update(kVisible) or RunModalLoop). `state` and
// `client` must outlive the peer. `parent` is the parent control's peer for controls, and
// the owning form's peer (or nullptr) for forms: an owned form stays above its owner.
// Must be called on the UI thread that will run the form's messages.
std::unique_ptr<NativePeer> CreatePeer(const WidgetState& state, PeerClient& client,
                                       NativePeer* parent);

// Posts a message to a form's queue; callable from any thread while the peer exists.
// Returns false when the message could not be queued.
bool PostToPeer(NativePeer& form, std::uint32_t message, std::intptr_t wparam,
                std::intptr_t lparam);

// Shows `form` modally: disables the other windows of the thread (the owner, the host),
// processes messages and user input until `done()` returns true (checked after every
// message), then re-enables them. The form stays visible; ui/ hides it afterwards.
void RunModalLoop(NativePeer& form, const std::function<bool()>& done);

// Processes the messages and input already waiting for the calling UI thread, waiting
// up to `wait` for the first one. Returns true when anything was processed.
bool ProcessMessages(std::chrono::milliseconds wait);

// Size of the primary monitor (the whole screen, not only its work area) and its DPI;
// the size in logical units.
struct ScreenInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dpi = 96;
};
ScreenInfo PrimaryScreen();

// The work area (the screen less the task bar and docked bars) of the monitor that shows
// most of `form`, or of the primary monitor when `form` is null; logical units, screen
// coordinates.
Bounds WorkArea(NativePeer* form);

FrameExtents FormFrame(FormStyle style);

// Where a point of a control lies on the screen (logical units).
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
Point ClientToScreen(NativePeer& control, Point point);

// The user's decimal separator for numbers shown and typed in dialogs ('.' or ',').
// Never changes the process's locale.
char UserDecimalSeparator();

// Names the calling thread for debuggers (best effort; may shorten the name).
void SetCurrentThreadName(const std::string& name);

}  // namespace corvex::platform
