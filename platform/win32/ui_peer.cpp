/*
 * Creates and maintains the native window behind one widget of the dialog backend. A Win32Peer is
 * built from a WidgetState and, unless it is a form, links itself into its parent's children list.
 * Forms get a pop-up window of the module's own form class. Other widgets get a child window of a
 * standard, common-control or own class that carries the peer pointer as a property; every window
 * carries the widget name. After creation the Apply methods push each part of the state into the
 * window, and Update re-applies one part when it changes. Sizes in the state are logical units at
 * 96 DPI, scaled to the form's DPI.
 */
#include "platform/win32/ui_peer.h"

#include "image/bitmap24.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/ui_dpi.h"
#include "platform/win32/ui_module.h"
#include "platform/win32/ui_names.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>

namespace corvex::platform::win32 {
namespace {

// Holds the peer pointer on child windows; FromWindow reads it back.
constexpr wchar_t kPeerProperty[] = L"CorvexPeer";
constexpr wchar_t kFormClass[] = L"CorvexForm";
constexpr wchar_t kPanelClass[] = L"CorvexPanel";
constexpr wchar_t kImageClass[] = L"CorvexImage";
constexpr UINT_PTR kSubclassId = 0xC0E7;

// Room for the drop-down list below a combo box's selection field, logical units.
constexpr int kComboListHeight = 160;

// Ids count up from 1000 and wrap back to 1000 once they pass 0x7000.
int NextControlId() {
    // Ids from 1000 up: 1 and 2 are the dialog manager's Enter and Escape commands.
    static std::atomic<int> next{1000};
    int id = next.fetch_add(1);
    if (id > 0x7000) {
        next = 1000;
        id = 1000;
    }
    return id;
}

// Group boxes and tab sheets share the module's own panel class, which is also the fallback for a
// kind not listed.
const wchar_t* ClassFor(WidgetKind kind) {
    switch (kind) {
        case WidgetKind::kForm:
            return kFormClass;
        case WidgetKind::kButton:
        case WidgetKind::kSpeedButton:
        case WidgetKind::kCheckBox:
            return L"Button";
        case WidgetKind::kComboBox:
            return L"ComboBox";
        case WidgetKind::kTrackBar:
            return TRACKBAR_CLASSW;
        case WidgetKind::kLabel:
            return L"Static";
        case WidgetKind::kGroupBox:
        case WidgetKind::kTabSheet:
            return kPanelClass;
        case WidgetKind::kPageControl:
            return WC_TABCONTROLW;
        case WidgetKind::kImage:
            return kImageClass;
        case WidgetKind::kProgressBar:
            return PROGRESS_CLASSW;
        case WidgetKind::kEdit:
            return L"Edit";
    }
    return kPanelClass;
}

// All three own classes use the peer's window procedure and no background brush. Only forms
// receive double clicks.
void RegisterOwnClasses() {
    RegisterWindowClassOnce(kFormClass, Win32Peer::WindowProcedure, CS_DBLCLKS, nullptr);
    RegisterWindowClassOnce(kPanelClass, Win32Peer::WindowProcedure, 0, nullptr);
    RegisterWindowClassOnce(kImageClass, Win32Peer::WindowProcedure, 0, nullptr);
}

}  // namespace

Win32Peer::Win32Peer(const WidgetState& state, PeerClient& client, Win32Peer* parent)
    : state_(state), client_(client), parent_(parent) {
    // A form is its own form_. Other peers inherit the parent's form_, which stays null without a
    // parent, and then Dpi() falls back to 96.
    if (state_.kind == WidgetKind::kForm) {
        form_ = this;
    } else {
        form_ = parent_ != nullptr ? parent_->form_ : nullptr;
        // children_ keeps creation order, which SheetIndex uses to number tab sheets.
        if (parent_ != nullptr) parent_->children_.push_back(this);
    }
    // Our classes first: the first class registration of the process waits for the window
    // system's one-time setup, which another thread of the host may be running and which
    // needs the loader lock. Loading the common controls runs their start-up code under that
    // lock, and it registers classes too; waiting there, with the lock held, would hang both
    // threads for good.
    RegisterOwnClasses();
    EnsureCommonControls();
    // The context stays active for the whole creation, so the common controls are created from the
    // version 6 library.
    ActivationScope scope;
    updating_ = true;
    Create();
    updating_ = false;
}

Win32Peer::~Win32Peer() {
    dying_ = true;
    // Forms are never added to a parent's children list, so only other kinds are unlinked here.
    if (parent_ != nullptr && state_.kind != WidgetKind::kForm) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (state_.kind == WidgetKind::kTabSheet && parent_->window_ != nullptr) {
            const int index = SheetIndex();
            if (index >= 0) SendMessageW(parent_->window_, TCM_DELETEITEM, index, 0);
        }
    }
    // The window may already be gone, for instance destroyed together with its parent window.
    if (window_ != nullptr && IsWindow(window_)) {
        ActivationScope scope;
        DestroyWindow(window_);
    }
    // font_ and brush_ are owned by the peer. The brush from DialogFont and the system brush are
    // never stored there.
    if (font_ != nullptr) DeleteObject(font_);
    if (brush_ != nullptr) DeleteObject(brush_);
}

Win32Peer* Win32Peer::FromWindow(HWND window) {
    return window != nullptr ? static_cast<Win32Peer*>(GetPropW(window, kPeerProperty)) : nullptr;
}

std::int32_t Win32Peer::Dpi() const {
    return form_ != nullptr ? static_cast<std::int32_t>(form_->dpi_) : 96;
}

// ToLogical divides by the DPI: at 144 DPI, 150 pixels give 150 * 96 / 144 = 100 logical units.
int Win32Peer::ToPixels(int logical) const { return Scale(logical, static_cast<UINT>(Dpi())); }
int Win32Peer::ToLogical(int pixels) const { return MulDiv(pixels, 96, Dpi()); }

HWND Win32Peer::ContainerWindow() const { return window_; }

// Only kDialog has a system menu. kFixedFrame and kToolWindow share these bits and differ only in
// their extended styles.
DWORD Win32Peer::FormStyleBits() const {
    switch (state_.form_style) {
        case FormStyle::kDialog:
            return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        case FormStyle::kFixedFrame:
            return WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
        case FormStyle::kToolWindow:
            return WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
        case FormStyle::kPopup:
            return WS_POPUP | WS_CLIPCHILDREN;
    }
    return WS_POPUP;
}

DWORD Win32Peer::FormExStyleBits() const {
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the form's children.
    DWORD ex = WS_EX_CONTROLPARENT;
    if (state_.form_style == FormStyle::kDialog || state_.form_style == FormStyle::kFixedFrame)
        ex |= WS_EX_DLGMODALFRAME;
    if (state_.form_style == FormStyle::kToolWindow) ex |= WS_EX_TOOLWINDOW;
    return ex;
}

void Win32Peer::CreateForm() {
    HWND owner = parent_ != nullptr ? parent_->window_ : nullptr;
    if (owner == nullptr) {
        // A dialog without a form of ours as owner stays above the host's active window.
        HWND active = GetActiveWindow();
        // Only an active window without a widget name, that is a host window, becomes the owner.
        if (active != nullptr && !HasWidgetName(active)) owner = active;
    }
    // Before the window exists, a nested form takes its parent form's DPI and a top form uses
    // DpiForPoint at its logical top-left. Once the window is created, its real DPI replaces that
    // value.
    dpi_ = parent_ != nullptr ? parent_->form_->dpi_
                              : DpiForPoint(POINT{state_.bounds.left, state_.bounds.top});
    // Created at zero size; ApplyBounds sizes it after the DPI is known. `this` goes in as the
    // creation parameter.
    window_ = CreateWindowExW(FormExStyleBits(), kFormClass, Widen(state_.caption).c_str(),
                              FormStyleBits(), 0, 0, 0, 0, owner, nullptr, ThisModule(), this);
    if (window_ == nullptr) return;
    dpi_ = DpiForWindow(window_);
    ApplyBounds();
    ApplyFont();
}

void Win32Peer::Create() {
    if (state_.kind == WidgetKind::kForm) {
        CreateForm();
    } else {
        HWND parent_window = parent_ != nullptr ? parent_->ContainerWindow() : nullptr;
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
        DWORD ex_style = 0;
        switch (state_.kind) {
            case WidgetKind::kButton:
                // Push buttons, check boxes, combo boxes, track bars, page controls and edits are
                // tab stops; speed buttons, labels and images are not.
                style |= WS_TABSTOP | (state_.is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
                break;
            case WidgetKind::kSpeedButton:
                style |= BS_OWNERDRAW;
                break;
            case WidgetKind::kCheckBox:
                style |= WS_TABSTOP | BS_AUTOCHECKBOX;
                break;
            case WidgetKind::kComboBox:
                // CBS_DROPDOWNLIST allows choosing from the list only, with no typing.
                style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS;
                break;
            case WidgetKind::kTrackBar:
                style |= WS_TABSTOP | TBS_AUTOTICKS |
                         (state_.bounds.height > state_.bounds.width ? TBS_VERT : TBS_HORZ);
                break;
            case WidgetKind::kLabel:
                style |= SS_LEFT | SS_NOTIFY;
                break;
            case WidgetKind::kGroupBox:
            case WidgetKind::kTabSheet:
                style |= WS_CLIPCHILDREN;
                ex_style |= WS_EX_CONTROLPARENT;
                break;
            case WidgetKind::kPageControl:
                style |= WS_TABSTOP | WS_CLIPCHILDREN;
                break;
            case WidgetKind::kImage:
                break;
            case WidgetKind::kProgressBar:
                style |= PBS_SMOOTH;
                break;
            case WidgetKind::kEdit:
                style |= WS_TABSTOP | ES_AUTOHSCROLL;
                ex_style |= WS_EX_CLIENTEDGE;
                break;
            case WidgetKind::kForm:
                break;
        }
        window_ = CreateWindowExW(ex_style, ClassFor(state_.kind), Widen(state_.caption).c_str(),
                                  style, 0, 0, 0, 0, parent_window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                                  ThisModule(), this);
        if (window_ == nullptr) return;
        // The property is set only after creation, so FromWindow cannot find the peer from
        // messages sent during CreateWindowExW.
        SetPropW(window_, kPeerProperty, this);
        // Only standard and common-control windows are subclassed; the own classes already run
        // WindowProcedure. The pointer comparison works because ClassFor returns these same
        // arrays.
        if (ClassFor(state_.kind) != kPanelClass && ClassFor(state_.kind) != kImageClass)
            if (const auto& api = EnsureCommonControls(); api.SetWindowSubclass != nullptr)
                api.SetWindowSubclass(window_, SubclassProcedure, kSubclassId,
                                      reinterpret_cast<DWORD_PTR>(this));
        // The tab is inserted at the sheet's index among its sibling sheets. The page control's
        // own value is then selected again, so inserting a tab does not move the selection.
        if (state_.kind == WidgetKind::kTabSheet && parent_ != nullptr &&
            parent_->state_.kind == WidgetKind::kPageControl) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            std::wstring text = Widen(state_.caption);
            item.pszText = text.data();
            const int index = SheetIndex();
            SendMessageW(parent_->window_, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
            SendMessageW(parent_->window_, TCM_SETCURSEL, parent_->state_.value, 0);
        }
        // Range and items come before the value, so the track position and the combo index fall
        // inside the range and list just set. Bounds come after the font and appearance.
        ApplyFont();
        ApplyRange();
        ApplyItems();
        ApplyValue();
        ApplyAppearance();
        ApplyBounds();
        if (state_.kind == WidgetKind::kImage || state_.kind == WidgetKind::kSpeedButton)
            Update(StateField::kBitmap);
        EnableWindow(window_, state_.enabled);
        ApplyHint();
    }
    // Forms are named here too, but they are not shown; only other kinds get ApplyVisible.
    SetWidgetName(window_, state_.name);
    if (state_.kind != WidgetKind::kForm) ApplyVisible();
}

// Counts only tab-sheet siblings: with children [label, sheetA, button, sheetB], sheetB has index
// 1. Returns -1 when the peer is not in its parent's list.
int Win32Peer::SheetIndex() const {
    if (parent_ == nullptr) return -1;
    int index = 0;
    for (const Win32Peer* sibling : parent_->children_) {
        if (sibling == this) return index;
        if (sibling->state_.kind == WidgetKind::kTabSheet) ++index;
    }
    return -1;
}

// TCM_ADJUSTRECT with FALSE shrinks the page control's client rectangle to the display area below
// the tabs, so a sheet always fills that area whatever its own bounds.
void Win32Peer::PlaceSheet() {
    RECT area{};
    GetClientRect(parent_->window_, &area);
    SendMessageW(parent_->window_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOACTIVATE);
}

void Win32Peer::ApplyBounds() {
    if (window_ == nullptr) return;
    const Bounds& b = state_.bounds;
    if (state_.kind == WidgetKind::kForm) {
        // Bounds are the outer rectangle at 96 DPI; keep the client size exact when scaled.
        const FrameExtents frame = FormFrame(state_.form_style);
        RECT rect{0, 0, ToPixels(std::max(0, b.width - frame.left - frame.right)),
                  ToPixels(std::max(0, b.height - frame.top - frame.bottom))};
        AdjustWindowRectEx(&rect, FormStyleBits(), FALSE, FormExStyleBits());
        SetWindowPos(window_, nullptr, ToPixels(b.left), ToPixels(b.top), rect.right - rect.left,
                     rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
        return;
    }
    if (state_.kind == WidgetKind::kTabSheet && parent_ != nullptr &&
        parent_->state_.kind == WidgetKind::kPageControl) {
        PlaceSheet();
        return;
    }
    int height = ToPixels(b.height);
    // A drop-down combo box's window height sets how far its list opens, so the room for the list
    // is added to the field height.
    if (state_.kind == WidgetKind::kComboBox) height += ToPixels(kComboListHeight);
    SetWindowPos(window_, nullptr, ToPixels(b.left), ToPixels(b.top), ToPixels(b.width), height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    // Resizing a page control re-places every tab sheet to the new display area.
    if (state_.kind == WidgetKind::kPageControl)
        for (Win32Peer* child : children_)
            if (child->state_.kind == WidgetKind::kTabSheet) child->PlaceSheet();
}

void Win32Peer::ApplyFont() {
    if (window_ == nullptr) return;
    const FontStyle& style = state_.font;
    if (font_ != nullptr) {
        DeleteObject(font_);
        font_ = nullptr;
    }
    // Starts from DialogFont for the DPI. Only when the style overrides the face, size or weight
    // is a copy made and owned in font_.
    HFONT font = DialogFont(static_cast<UINT>(Dpi()));
    if (!style.face.empty() || style.point_size != 0 || style.bold) {
        LOGFONTW logfont{};
        GetObjectW(font, sizeof logfont, &logfont);
        if (!style.face.empty())
            lstrcpynW(logfont.lfFaceName, Widen(style.face).c_str(), LF_FACESIZE);
        // A negative height selects by character height: 9 points at 96 DPI give -MulDiv(9, 96,
        // 72) = -12.
        if (style.point_size != 0) logfont.lfHeight = -MulDiv(style.point_size, Dpi(), 72);
        if (style.bold) logfont.lfWeight = FW_BOLD;
        font_ = CreateFontIndirectW(&logfont);
        if (font_ != nullptr) font = font_;
    }
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (state_.kind == WidgetKind::kGroupBox) InvalidateRect(window_, nullptr, TRUE);
}

void Win32Peer::ApplyCaption() {
    if (window_ == nullptr) return;
    const std::wstring text = Widen(state_.caption);
    SetWindowTextW(window_, text.c_str());
    if (state_.kind == WidgetKind::kGroupBox) InvalidateRect(window_, nullptr, TRUE);
    if (state_.kind == WidgetKind::kTabSheet && parent_ != nullptr &&
        parent_->state_.kind == WidgetKind::kPageControl) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // pszText takes a non-const pointer, so a mutable copy of the const text is passed.
        std::wstring copy = text;
        item.pszText = copy.data();
        SendMessageW(parent_->window_, TCM_SETITEMW, SheetIndex(), reinterpret_cast<LPARAM>(&item));
    }
    // Setting the text moves an edit's caret; this puts it back at state_.caret.
    if (state_.kind == WidgetKind::kEdit)
        SendMessageW(window_, EM_SETSEL, state_.caret, state_.caret);
}

void Win32Peer::ApplyValue() {
    if (window_ == nullptr) return;
    switch (state_.kind) {
        case WidgetKind::kCheckBox:
            SendMessageW(window_, BM_SETCHECK, state_.value != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case WidgetKind::kSpeedButton:
            // An owner-drawn button keeps no check state: the driver reads this instead.
            SetPropW(window_, kDownProperty,
                     reinterpret_cast<HANDLE>(INT_PTR{state_.value != 0 ? 2 : 1}));
            InvalidateRect(window_, nullptr, FALSE);
            break;
        case WidgetKind::kComboBox:
            SendMessageW(window_, CB_SETCURSEL, state_.value, 0);
            break;
        case WidgetKind::kTrackBar:
            SendMessageW(window_, TBM_SETPOS, TRUE, state_.value);
            break;
        case WidgetKind::kProgressBar:
            SendMessageW(window_, PBM_SETPOS, state_.value, 0);
            break;
        case WidgetKind::kPageControl:
            SendMessageW(window_, TCM_SETCURSEL, state_.value, 0);
            break;
        default:
            break;
    }
}

void Win32Peer::ApplyRange() {
    if (window_ == nullptr) return;
    if (state_.kind == WidgetKind::kTrackBar) {
        SendMessageW(window_, TBM_SETRANGEMIN, FALSE, state_.min);
        SendMessageW(window_, TBM_SETRANGEMAX, FALSE, state_.max);
        // The tick frequency is at least 1.
        SendMessageW(window_, TBM_SETTICFREQ, std::max(1, state_.frequency), 0);
        SendMessageW(window_, TBM_SETPOS, TRUE, state_.value);
    } else if (state_.kind == WidgetKind::kProgressBar) {
        // PBM_SETRANGE32 takes the full int range, unlike PBM_SETRANGE.
        SendMessageW(window_, PBM_SETRANGE32, state_.min, state_.max);
        SendMessageW(window_, PBM_SETPOS, state_.value, 0);
    }
}

void Win32Peer::ApplyItems() {
    if (window_ == nullptr || state_.kind != WidgetKind::kComboBox) return;
    SendMessageW(window_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : state_.items)
        SendMessageW(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    SendMessageW(window_, CB_SETCURSEL, state_.value, 0);
}

void Win32Peer::ApplyHint() {
    // Forms never get hints. One tooltip window per form serves all of its controls and is created
    // with the first non-empty hint.
    if (window_ == nullptr || form_ == nullptr || form_ == this) return;
    // An empty hint with no tooltip yet leaves nothing to add or remove.
    if (state_.hint.empty() && form_->tooltip_ == nullptr) return;
    if (form_->tooltip_ == nullptr) {
        form_->tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                                          form_->window_, nullptr, ThisModule(), nullptr);
        if (form_->tooltip_ == nullptr) return;
        // The name makes HasWidgetName true, so RunModalLoop does not disable the tooltip and
        // CreateForm does not take it as a host owner.
        SetWidgetName(form_->tooltip_, "~tooltip");
    }
    std::wstring text = Widen(state_.hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the control's window; TTF_SUBCLASS lets the tooltip watch that
    // window's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(window_);
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    tool.lpszText = text.data();
    // The old tool is always deleted first, so a changed hint replaces it and an empty hint only
    // removes it.
    SendMessageW(form_->tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!text.empty())
        SendMessageW(form_->tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32Peer::ApplyVisible() {
    if (window_ == nullptr) return;
    if (state_.kind != WidgetKind::kForm) {
        // SW_SHOWNA shows a control without activating anything.
        ShowWindow(window_, state_.visible ? SW_SHOWNA : SW_HIDE);
        return;
    }
    if (!state_.visible) {
        ShowWindow(window_, SW_HIDE);
        return;
    }
    // A pop-up (the navigator) takes the focus, so it can hide itself when it loses it;
    // the companion windows (preview, status) appear without taking it from the dialog.
    ShowWindow(window_, state_.form_style == FormStyle::kPopup ? SW_SHOW : SW_SHOWNA);
    // RDW_UPDATENOW paints at once, so the form appears fully drawn.
    RedrawWindow(window_, nullptr, nullptr, kWholeWindow | RDW_UPDATENOW);
}

void Win32Peer::ApplyAppearance() {
    if (window_ == nullptr) return;
    if (state_.kind == WidgetKind::kButton) {
        // TRUE redraws the button with its new default state.
        SendMessageW(window_, BM_SETSTYLE, state_.is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                     TRUE);
    } else if (state_.kind == WidgetKind::kForm) {
        // Keeps the current WS_VISIBLE bit, so changing the style neither shows nor hides the
        // form. ApplyBounds then recomputes the outer size for the new frame, and SWP_FRAMECHANGED
        // makes Windows apply the new frame.
        SetWindowLongPtrW(window_, GWL_STYLE,
                          FormStyleBits() | (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE));
        SetWindowLongPtrW(window_, GWL_EXSTYLE, FormExStyleBits());
        ApplyBounds();
        SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else {
        InvalidateRect(window_, nullptr, TRUE);
    }
}

// Does nothing without a window or once destruction has begun. It saves and restores updating_, so
// a call made during Create leaves the flag set.
void Win32Peer::Update(StateField field) {
    if (window_ == nullptr || dying_) return;
    ActivationScope scope;
    const bool was_updating = updating_;
    updating_ = true;
    switch (field) {
        case StateField::kCaption:
            ApplyCaption();
            break;
        case StateField::kHint:
            ApplyHint();
            break;
        case StateField::kBounds:
            ApplyBounds();
            break;
        case StateField::kEnabled:
            EnableWindow(window_, state_.enabled);
            if (state_.kind == WidgetKind::kGroupBox) InvalidateRect(window_, nullptr, TRUE);
            break;
        case StateField::kVisible:
            ApplyVisible();
            break;
        case StateField::kFont:
            ApplyFont();
            break;
        case StateField::kColour:
            InvalidateRect(window_, nullptr, TRUE);
            break;
        case StateField::kValue:
            ApplyValue();
            break;
        case StateField::kRange:
            ApplyRange();
            break;
        case StateField::kItems:
            ApplyItems();
            break;
        case StateField::kBitmap:
            // Without a bitmap an empty DibSection replaces the picture, which clears it.
            picture_ = state_.bitmap != nullptr ? DibSection(*state_.bitmap) : DibSection();
            InvalidateRect(window_, nullptr, FALSE);
            break;
        case StateField::kCaret:
            if (state_.kind == WidgetKind::kEdit)
                SendMessageW(window_, EM_SETSEL, state_.caret, state_.caret);
            break;
        case StateField::kAppearance:
            ApplyAppearance();
            break;
    }
    updating_ = was_updating;
}

void Win32Peer::Focus() {
    if (window_ == nullptr) return;
    // A form is raised and activated; any other widget takes the keyboard focus.
    if (state_.kind == WidgetKind::kForm) {
        SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetActiveWindow(window_);
    } else {
        SetFocus(window_);
    }
}

// Re-applies fonts and bounds down the whole tree after a DPI change. A form's own bounds are not
// re-applied here. The flag ends false rather than restored.
void Win32Peer::RelayoutForDpi() {
    updating_ = true;
    ApplyFont();
    if (state_.kind != WidgetKind::kForm) ApplyBounds();
    for (Win32Peer* child : children_) child->RelayoutForDpi();
    updating_ = false;
}

HFONT Win32Peer::CurrentFont() const {
    return font_ != nullptr ? font_ : DialogFont(static_cast<UINT>(Dpi()));
}

// Walks up from this peer and returns the first explicit colour it meets. The walk stops at the
// form, so a form never takes its owner form's colour. A default-coloured label in a coloured
// group box gets the group box's colour.
std::uint32_t Win32Peer::BackgroundColour() const {
    for (const Win32Peer* peer = this; peer != nullptr; peer = peer->parent_) {
        if (peer->state_.colour != kDefaultColour) return peer->state_.colour;
        if (peer->state_.kind == WidgetKind::kForm) break;
    }
    return kDefaultColour;
}

// Returns null when neither a background nor a text colour is set. A default background uses the
// system button-face brush, which is not owned. An own brush is cached and rebuilt only when the
// colour changes.
HBRUSH Win32Peer::ControlColour(HDC dc) {
    const std::uint32_t background = BackgroundColour();
    const bool own_text = state_.font.colour != kDefaultColour;
    if (background == kDefaultColour && !own_text) return nullptr;
    if (own_text) SetTextColor(dc, ToColorRef(state_.font.colour));
    if (background == kDefaultColour) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return GetSysColorBrush(COLOR_BTNFACE);
    }
    SetBkColor(dc, ToColorRef(background));
    if (brush_ == nullptr || brush_colour_ != background) {
        if (brush_ != nullptr) DeleteObject(brush_);
        brush_ = CreateSolidBrush(ToColorRef(background));
        brush_colour_ = background;
    }
    return brush_;
}

}  // namespace corvex::platform::win32
