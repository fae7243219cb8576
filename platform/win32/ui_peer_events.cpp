// What the user does to a peer's window, reported to its widget; and painting of our own
// window classes.
#include "platform/win32/ui_peer.h"

#include "platform/win32/text_win32.h"
#include "platform/win32/ui_module.h"
#include "platform/win32/ui_names.h"

#include <commctrl.h>
#include <windowsx.h>

namespace corvex::platform::win32 {
namespace {

constexpr wchar_t kPeerProperty[] = L"CorvexPeer";

bool IsPostedMessage(UINT message) { return message >= WM_APP && message <= 0xBFFF; }

// WM_NCDESTROY of any of our windows: drop the tags, so nothing reaches a dead peer.
void Forget(HWND window) {
    ClearWidgetName(window);
    RemovePropW(window, kDownProperty);
    RemovePropW(window, kPeerProperty);
}

}  // namespace

// Every window of our own classes passes through here: a peer is tagged at WM_NCCREATE, untagged
// at WM_NCDESTROY, and in between gets its children's notifications first and its own messages
// second, with anything left unhandled going to DefWindowProcW.
LRESULT CALLBACK Win32Peer::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
    // WM_NCCREATE comes before WM_CREATE, so tagging the window here means the FromWindow lookup
    // below already finds the peer for this message and every later one. A window created with
    // null create parameters gets no tag, and all its messages go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* peer = static_cast<Win32Peer*>(create->lpCreateParams);
        if (peer != nullptr) {
            peer->window_ = window;
            SetPropW(window, kPeerProperty, peer);
        }
    }
    Win32Peer* peer = FromWindow(window);
    // The peer's window_ is cleared only if it still names this window. Forget runs before default
    // processing, so no message handled after this point can reach the peer.
    if (message == WM_NCDESTROY) {
        if (peer != nullptr) {
            if (peer->window_ == window) peer->window_ = nullptr;
            if (peer->tooltip_ != nullptr) peer->tooltip_ = nullptr;  // destroyed as owned
        }
        Forget(window);
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // While dying_ is set, the peer's handlers are bypassed and every message gets default
    // processing. Child notifications are tried before HandleOwn, so a form or panel that claims a
    // child's message never sees it in its own switch.
    if (peer != nullptr && !peer->dying_) {
        bool handled = false;
        LRESULT result = 0;
        if (peer->HandleChildNotification(message, wparam, lparam, result)) return result;
        result = peer->HandleOwn(message, wparam, lparam, handled);
        if (handled) return result;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Native controls reach this procedure through comctl subclassing. The data argument is the
// reference value given when the subclass was installed, read here as the peer.
LRESULT CALLBACK Win32Peer::SubclassProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam, UINT_PTR id, DWORD_PTR data) {
    auto* peer = reinterpret_cast<Win32Peer*>(data);
    // The subclass removes itself on the control's last message, so comctl keeps no entry for a
    // window that is gone. Then window_ and the tags are cleared as in WindowProcedure.
    if (message == WM_NCDESTROY) {
        EnsureCommonControls().RemoveWindowSubclass(window, SubclassProcedure, id);
        if (peer != nullptr && peer->window_ == window) peer->window_ = nullptr;
        Forget(window);
        return EnsureCommonControls().DefSubclassProc(window, message, wparam, lparam);
    }
    // HandleControl's result is used only when it sets handled. Otherwise the control's own
    // procedure runs through DefSubclassProc.
    if (peer != nullptr && !peer->dying_) {
        bool handled = false;
        LRESULT result = peer->HandleControl(window, message, wparam, lparam, handled);
        if (handled) return result;
    }
    return EnsureCommonControls().DefSubclassProc(window, message, wparam, lparam);
}

// Notifications that native controls send to their parent (one of our containers):
// route each to the control's own peer.
bool Win32Peer::HandleChildNotification(UINT message, WPARAM wparam, LPARAM lparam,
                                        LRESULT& result) {
    // Returns true when result is final and the caller must return it. Returns false when the
    // message should go on to HandleOwn or to default processing. The child is found from the
    // handle the message carries, not from children_.
    Win32Peer* child = nullptr;
    switch (message) {
        case WM_COMMAND: {
            // For WM_COMMAND, lparam is the sending control's handle. It is zero for commands that
            // no control sent.
            child = FromWindow(reinterpret_cast<HWND>(lparam));
            const WORD code = HIWORD(wparam);
            if (child == nullptr) {
                // Enter and Escape from the dialog manager: the default or cancel button.
                if (lparam == 0 && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) &&
                    form_ != nullptr) {
                    Win32Peer* button = form_->FindDefaultOrCancel(LOWORD(wparam) == IDCANCEL);
                    if (button != nullptr) button->client_.UserClicked();
                    result = 0;
                    return true;
                }
                return false;
            }
            // While a peer mirrors its state into the control (updating_), the control's
            // notifications are swallowed, so a programmatic change is not reported back as the
            // user's. The comma expression sets result to 0 and returns true.
            if (child->updating_) return result = 0, true;
            switch (child->state_.kind) {
                case WidgetKind::kButton:
                case WidgetKind::kSpeedButton:
                    // Speed buttons are drawn by the owner (see WM_DRAWITEM) but still report
                    // clicks through BN_CLICKED.
                    if (code == BN_CLICKED) child->client_.UserClicked();
                    break;
                case WidgetKind::kCheckBox:
                    if (code == BN_CLICKED) {
                        // Only BST_CHECKED gives 1. Any other state, including BST_INDETERMINATE,
                        // is reported as 0.
                        const int checked =
                            static_cast<int>(SendMessageW(child->window_, BM_GETCHECK, 0, 0));
                        child->client_.UserChangedValue(checked == BST_CHECKED ? 1 : 0);
                    }
                    break;
                case WidgetKind::kComboBox:
                    // With nothing selected, CB_GETCURSEL gives CB_ERR, which is passed on
                    // unchanged as -1.
                    if (code == CBN_SELCHANGE)
                        child->client_.UserChangedValue(static_cast<std::int32_t>(
                            SendMessageW(child->window_, CB_GETCURSEL, 0, 0)));
                    break;
                case WidgetKind::kEdit:
                    if (code == EN_CHANGE) {
                        // The buffer has room for the terminating null. It is then cut to the
                        // count GetWindowTextW actually copied. For an empty edit, the length is
                        // 0, the buffer has size 1, and the text ends up empty.
                        const int length = GetWindowTextLengthW(child->window_);
                        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
                        text.resize(static_cast<std::size_t>(
                            GetWindowTextW(child->window_, text.data(), length + 1)));
                        // EM_GETSEL writes the selection start into start; the end is not asked
                        // for. After an edit, this is normally where the caret sits.
                        DWORD start = 0;
                        SendMessageW(child->window_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                     0);
                        child->client_.UserTextChanged(Narrow(text),
                                                       static_cast<std::int32_t>(start));
                    }
                    break;
                default:
                    break;
            }
            // Every other notification from a known child is claimed with result 0.
            result = 0;
            return true;
        }
        case WM_HSCROLL:
        case WM_VSCROLL: {
            child = FromWindow(reinterpret_cast<HWND>(lparam));
            // Only trackbars are handled. Other scroll messages are left to the caller.
            if (child == nullptr || child->state_.kind != WidgetKind::kTrackBar) return false;
            const auto position =
                static_cast<std::int32_t>(SendMessageW(child->window_, TBM_GETPOS, 0, 0));
            // Comparing against the widget's current value stops a second report when the trackbar
            // sends more than one notification for the same position, for example at the end of a
            // drag.
            if (!child->updating_ && position != child->state_.value)
                child->client_.UserChangedValue(position);
            result = 0;
            return true;
        }
        case WM_NOTIFY: {
            // hwndFrom identifies the sending control. Only tab controls of page-control peers are
            // handled here.
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            child = FromWindow(header->hwndFrom);
            if (child == nullptr || child->state_.kind != WidgetKind::kPageControl) return false;
            if (header->code == TCN_SELCHANGE && !child->updating_)
                child->client_.UserChangedValue(
                    static_cast<std::int32_t>(SendMessageW(child->window_, TCM_GETCURSEL, 0, 0)));
            // Other tab notifications also get 0. For TCN_SELCHANGING, a result of 0 lets the
            // change go ahead.
            result = 0;
            return true;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            // Only speed buttons are owner-drawn here. A result of TRUE tells the button the item
            // was drawn.
            child = FromWindow(item->hwndItem);
            if (child == nullptr || child->state_.kind != WidgetKind::kSpeedButton) return false;
            child->DrawSpeedButton(*item);
            result = TRUE;
            return true;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            child = FromWindow(reinterpret_cast<HWND>(lparam));
            if (child == nullptr) return false;
            HBRUSH brush = child->ControlColour(reinterpret_cast<HDC>(wparam));
            // A null brush means the control keeps its default colours, so the message is left
            // unclaimed.
            if (brush == nullptr) return false;
            result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        default:
            return false;
    }
}

// A minimised form gets no focus change.
void Win32Peer::RestoreFocus() {
    if (window_ == nullptr || IsIconic(window_)) return;
    // The remembered control is used only if it still exists, is still inside this form, and is
    // visible and enabled. Otherwise the first tab stop is used; failing both, the form itself
    // gets the focus.
    HWND target = last_focus_ != nullptr && IsWindow(last_focus_) &&
                          IsChild(window_, last_focus_) && IsWindowVisible(last_focus_) &&
                          IsWindowEnabled(last_focus_)
                      ? last_focus_
                      : GetNextDlgTabItem(window_, nullptr, FALSE);
    SetFocus(target != nullptr ? target : window_);
}

// The search is depth-first in the order of children_, and the first match wins. Only kButton
// peers count, never speed buttons. A hidden or disabled match is skipped and the search goes on
// into its children.
Win32Peer* Win32Peer::FindDefaultOrCancel(bool cancel) {
    for (Win32Peer* child : children_) {
        if (child->state_.kind == WidgetKind::kButton &&
            (cancel ? child->state_.is_cancel : child->state_.is_default) &&
            IsWindowEnabled(child->window_) && IsWindowVisible(child->window_))
            return child;
        if (Win32Peer* found = child->FindDefaultOrCancel(cancel)) return found;
    }
    return nullptr;
}

// The coordinates are signed, so positions left of or above the window, as happens while the mouse
// is captured, stay negative before the logical conversion. Only the left button is reported as
// pressed.
void Win32Peer::ReportMouse(MouseAction action, WPARAM wparam, LPARAM lparam) {
    client_.UserMouse(action, ToLogical(GET_X_LPARAM(lparam)), ToLogical(GET_Y_LPARAM(lparam)),
                      (wparam & MK_LBUTTON) != 0);
}

// Our own window classes: forms, panels (group boxes, tab sheets) and images.
LRESULT Win32Peer::HandleOwn(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
    // Any case that returns without resetting handled counts as handled. The common fall-through
    // at the end resets it.
    handled = true;
    if (state_.kind == WidgetKind::kForm) {
        // On forms, the posted range is checked before every other case, so these messages never
        // get default processing.
        if (IsPostedMessage(message)) {
            client_.MessageArrived(message, static_cast<std::intptr_t>(wparam),
                                   static_cast<std::intptr_t>(lparam));
            return 0;
        }
        switch (message) {
            case WM_CLOSE:
                // WM_CLOSE is not passed on, so the window is not destroyed here; what happens
                // next is left to the client.
                client_.UserClose();
                return 0;
            case WM_ACTIVATE:
                // Focus is remembered only if it is inside this form. Otherwise last_focus_ is
                // cleared, and RestoreFocus falls back to the first tab stop.
                if (LOWORD(wparam) == WA_INACTIVE) {
                    // Remember the focused control, so activation can give it back.
                    HWND focus = GetFocus();
                    last_focus_ = focus != nullptr && IsChild(window_, focus) ? focus : nullptr;
                    client_.UserDeactivated();
                } else {
                    // Returning without default processing keeps the system from moving the focus
                    // itself on activation. Focus is placed before UserActivated, so the client
                    // sees it already restored.
                    RestoreFocus();
                    client_.UserActivated();
                }
                return 0;
            case WM_ENTERSIZEMOVE:
                // user_moving_ is set only between these two messages, so WM_MOVE caused by
                // programmatic placement is not reported back as a user move.
                user_moving_ = true;
                return 0;
            case WM_EXITSIZEMOVE:
                user_moving_ = false;
                return 0;
            case WM_MOVE:
                if (user_moving_) {
                    RECT rect{};
                    GetWindowRect(window_, &rect);
                    // The position reported is the outer window rectangle in screen coordinates,
                    // not the client origin that WM_MOVE carries.
                    client_.UserMoved(ToLogical(rect.left), ToLogical(rect.top));
                }
                return 0;
            case WM_WINDOWPOSCHANGED: {
                // Moved, resized or shown: everything is drawn again. The bits kept from
                // before may be incomplete (under Wine, a part that was off the screen has
                // no pixels to keep), and nothing else would ask for them again.
                const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
                // A redraw happens if the window was shown, or if SWP_NOMOVE and SWP_NOSIZE are
                // not both set. With flags of SWP_NOSIZE alone (a move), it redraws; with a change
                // of z-order only, it does not.
                if ((position->flags & SWP_SHOWWINDOW) != 0 ||
                    (position->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
                    RedrawWindow(window_, nullptr, nullptr, kWholeWindow);
                handled = false;  // the default handling sends WM_MOVE and WM_SIZE
                return 0;
            }
            case 0x02E0: {  // WM_DPICHANGED
                // dpi_ is stored before SetWindowPos, so the sizing messages it causes and
                // RelayoutForDpi use the new DPI. The window then takes the rectangle that came
                // with the message.
                dpi_ = HIWORD(wparam);
                const auto* suggested = reinterpret_cast<const RECT*>(lparam);
                SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                RelayoutForDpi();
                client_.DpiChanged(static_cast<std::int32_t>(dpi_));
                return 0;
            }
            case DM_GETDEFID: {
                // DM_GETDEFID is left to default processing.
                handled = false;
                return 0;
            }
            default:
                break;
        }
    }
    switch (message) {
        // Images fill nothing here, because PaintImage covers their whole client area. Returning 1
        // still marks the background as erased. The system brush is shared and not deleted; a
        // brush created for a custom colour is deleted.
        case WM_ERASEBKGND: {
            RECT rect{};
            GetClientRect(window_, &rect);
            const std::uint32_t colour = BackgroundColour();
            HBRUSH brush = colour == kDefaultColour ? GetSysColorBrush(COLOR_BTNFACE)
                                                    : CreateSolidBrush(ToColorRef(colour));
            if (state_.kind != WidgetKind::kImage)
                FillRect(reinterpret_cast<HDC>(wparam), &rect, brush);
            if (colour != kDefaultColour) DeleteObject(brush);
            return 1;
        }
        case WM_PAINT:
            // Only images and group boxes paint themselves. Forms and other panels get default
            // painting over the background from WM_ERASEBKGND.
            if (state_.kind == WidgetKind::kImage || state_.kind == WidgetKind::kGroupBox) {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window_, &paint);
                if (state_.kind == WidgetKind::kImage) {
                    PaintImage(dc);
                } else {
                    PaintGroupFrame(dc);
                }
                EndPaint(window_, &paint);
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            if (state_.kind == WidgetKind::kImage) {
                // Capture makes moves and the release reach the image even outside it. On release,
                // the capture is freed only if this window still holds it.
                SetCapture(window_);
                ReportMouse(MouseAction::kDown, wparam, lparam);
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            if (state_.kind == WidgetKind::kImage) {
                ReportMouse(MouseAction::kMove, wparam, lparam);
                return 0;
            }
            break;
        case WM_LBUTTONUP:
            if (state_.kind == WidgetKind::kImage) {
                if (GetCapture() == window_) ReleaseCapture();
                ReportMouse(MouseAction::kUp, wparam, lparam);
                return 0;
            }
            break;
        default:
            break;
    }
    handled = false;
    return 0;
}

// Native controls, subclassed: the edit's keys and wheel, the speed button's mouse.
LRESULT Win32Peer::HandleControl(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                 bool& handled) {
    // Anything not claimed below goes to the control's own procedure.
    handled = false;
    if (state_.kind == WidgetKind::kEdit) {
        switch (message) {
            // lparam may be null or point at the pending message. Only Enter is claimed; for other
            // keys, such as Tab, the dialog manager still does its work.
            case WM_GETDLGCODE: {
                // Enter belongs to the edit (it commits the value), not to the default button.
                const auto* pending = reinterpret_cast<const MSG*>(lparam);
                if (pending != nullptr &&
                    (pending->message == WM_KEYDOWN || pending->message == WM_CHAR) &&
                    pending->wParam == VK_RETURN) {
                    handled = true;
                    return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
                }
                break;
            }
            case WM_CHAR: {
                // The selection start is read before the character is inserted, so it is the
                // insertion point. If UserChar rejects the character, it is swallowed. If the
                // control was destroyed meanwhile, WM_NCDESTROY has cleared window_, and the
                // character is dropped.
                DWORD start = 0;
                SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
                char32_t ch = static_cast<char32_t>(wparam);
                const bool accepted = client_.UserChar(ch, static_cast<std::int32_t>(start));
                handled = true;
                if (!accepted || window_ == nullptr) return 0;
                return EnsureCommonControls().DefSubclassProc(window, WM_CHAR,
                                                              static_cast<WPARAM>(ch), lparam);
            }
            case WM_MOUSEWHEEL: {
                // Wheels with fine steps send deltas smaller than WHEEL_DELTA, which add up here.
                // Three deltas of 40 give one notch on the third, leaving 0. A delta of -200 gives
                // -1 notch (division truncates) and leaves -80.
                wheel_remainder_ += GET_WHEEL_DELTA_WPARAM(wparam);
                const int notches = wheel_remainder_ / WHEEL_DELTA;
                wheel_remainder_ -= notches * WHEEL_DELTA;
                handled = true;
                if (notches == 0) return 0;
                // If the client does not take the notches, the message goes to the edit's default
                // handling. The whole notches are already removed from the remainder either way.
                if (client_.UserWheel(notches)) return 0;
                handled = false;
                break;
            }
            default:
                break;
        }
    } else if (state_.kind == WidgetKind::kSpeedButton) {
        switch (message) {
            // Mouse actions are reported but not claimed, so the button still processes the click
            // and sends BN_CLICKED. A double click is reported as a press, so a fast second click
            // counts as well.
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                ReportMouse(MouseAction::kDown, wparam, lparam);
                break;
            case WM_LBUTTONUP:
                ReportMouse(MouseAction::kUp, wparam, lparam);
                break;
            default:
                break;
        }
    } else if (state_.kind == WidgetKind::kPageControl) {
        // Sheets are children of the tab control: pass their notifications on.
        if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) {
            LRESULT result = 0;
            if (HandleChildNotification(message, wparam, lparam, result)) {
                handled = true;
                return result;
            }
        }
    }
    return 0;
}

// An unstretched picture is drawn at its logical size in pixels; a stretched one fills the client
// area. Drawing scales when stretching or when Dpi() is not 96.
void Win32Peer::PaintImage(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    const std::uint32_t colour = BackgroundColour();
    HBRUSH brush = colour == kDefaultColour ? GetSysColorBrush(COLOR_BTNFACE)
                                            : CreateSolidBrush(ToColorRef(colour));
    RECT target = client;
    if (!picture_.Empty() && !state_.stretch) {
        // Unstretched pictures keep their logical size: 1:1 at 96 DPI.
        target.right = target.left + ToPixels(picture_.Width());
        target.bottom = target.top + ToPixels(picture_.Height());
    }
    if (picture_.Empty()) {
        FillRect(dc, &client, brush);
    } else {
        picture_.Draw(dc, target, state_.stretch || Dpi() != 96);
        // Fill what the picture leaves uncovered.
        RECT right{target.right, client.top, client.right, client.bottom};
        RECT below{client.left, target.bottom, target.right, client.bottom};
        if (right.left < right.right) FillRect(dc, &right, brush);
        if (below.top < below.bottom) FillRect(dc, &below, brush);
    }
    if (colour != kDefaultColour) DeleteObject(brush);
}

// An etched frame with the caption set into its top edge, as a group box looks.
void Win32Peer::PaintGroupFrame(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    // The caption font is selected before measuring, and the old font is put back at the end.
    HGDIOBJ old_font = SelectObject(dc, CurrentFont());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT frame = client;
    // The frame's top edge runs through the middle of the caption's line. With tmHeight 16, it
    // starts 8 pixels down.
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!state_.caption.empty()) {
        // The spaces pad the caption. It is drawn opaque in the background colour, so it hides the
        // etched line behind it, starting 6 logical units from the left.
        const std::wstring text = L" " + Widen(state_.caption) + L" ";
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        const std::uint32_t colour = BackgroundColour();
        SetBkColor(dc, colour == kDefaultColour ? GetSysColor(COLOR_BTNFACE) : ToColorRef(colour));
        SetTextColor(dc,
                     state_.font.colour != kDefaultColour
                         ? ToColorRef(state_.font.colour)
                         : GetSysColor(IsWindowEnabled(window_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT caption{ToPixels(6), 0, ToPixels(6) + extent.cx, extent.cy};
        ExtTextOutW(dc, caption.left, 0, ETO_OPAQUE, &caption, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
    }
    SelectObject(dc, old_font);
}

void Win32Peer::DrawSpeedButton(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    // down covers both a button latched by its value and one being pressed right now
    // (ODS_SELECTED).
    const bool down = state_.value != 0 || (item.itemState & ODS_SELECTED) != 0;
    const std::uint32_t colour = BackgroundColour();
    HBRUSH brush = colour == kDefaultColour ? GetSysColorBrush(COLOR_BTNFACE)
                                            : CreateSolidBrush(ToColorRef(colour));
    FillRect(dc, &rect, brush);
    if (colour != kDefaultColour) DeleteObject(brush);
    if (state_.value != 0) {
        // A button that stays down shows a lighter face inside its sunken edge.
        RECT face = rect;
        InflateRect(&face, -1, -1);
        const COLORREF base =
            colour == kDefaultColour ? GetSysColor(COLOR_BTNFACE) : ToColorRef(colour);
        // Each channel moves a third of the way toward 255: 240 becomes 245, and 0 becomes 85.
        auto lighter = [](BYTE c) { return static_cast<BYTE>(c + (255 - c) / 3); };
        HBRUSH light = CreateSolidBrush(
            RGB(lighter(GetRValue(base)), lighter(GetGValue(base)), lighter(GetBValue(base))));
        FillRect(dc, &face, light);
        DeleteObject(light);
    }
    // A latched button gets a deep sunken edge, and a pressed one a thin sunken edge. At rest, a
    // button gets a raised edge, or no edge at all if it is flat.
    if (state_.value != 0) {
        DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT);
    } else if (down) {
        DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
    } else if (!state_.flat) {
        DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT);
    }
    // While down, the glyph or caption moves one pixel right and down.
    const int shift = down ? 1 : 0;
    if (!picture_.Empty()) {
        // Glyphs are device pixels: the dialog picks the icon size for the monitor's DPI.
        RECT glyph{(rect.left + rect.right - picture_.Width()) / 2 + shift,
                   (rect.top + rect.bottom - picture_.Height()) / 2 + shift, 0, 0};
        glyph.right = glyph.left + picture_.Width();
        glyph.bottom = glyph.top + picture_.Height();
        picture_.Draw(dc, glyph, false);
    } else if (!state_.caption.empty()) {
        SetBkMode(dc, TRANSPARENT);
        OffsetRect(&rect, shift, shift);
        const std::wstring text = Widen(state_.caption);
        DrawTextW(dc, text.c_str(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The pattern brush is combined with the already drawn face over the whole item rectangle. It
    // is selected out again before the brush and its bitmap are deleted.
    if ((item.itemState & ODS_DISABLED) != 0) {
        // Grey the face by a checker of the background over it.
        static const WORD kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
        HBRUSH checker = CreatePatternBrush(pattern);
        HGDIOBJ old = SelectObject(dc, checker);
        PatBlt(dc, item.rcItem.left, item.rcItem.top, item.rcItem.right - item.rcItem.left,
               item.rcItem.bottom - item.rcItem.top, 0x00A000C9 /* DPa */);
        SelectObject(dc, old);
        DeleteObject(checker);
        DeleteObject(pattern);
    }
}

}  // namespace corvex::platform::win32
