// The Win32 peer of one widget: a real native control (or our own window class for forms,
// images and containers) that mirrors the widget's state and reports the user's actions.
#pragma once

#include "platform/ui_backend.h"
#include "platform/win32/ui_dib.h"

#include <windows.h>

#include <vector>

namespace corvex::platform::win32 {

// 0x00RRGGBB to a GDI colour.
inline COLORREF ToColorRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// RedrawWindow flags that redraw a window whole: frame, background, children.
inline constexpr UINT kWholeWindow = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;

class Win32Peer final : public NativePeer {
  public:
    Win32Peer(const WidgetState& state, PeerClient& client, Win32Peer* parent);
    ~Win32Peer() override;

    void Update(StateField field) override;
    std::int32_t Dpi() const override;
    void Focus() override;

    HWND Handle() const { return window_; }
    WidgetKind Kind() const { return state_.kind; }
    const WidgetState& State() const { return state_; }
    PeerClient& Client() { return client_; }
    Win32Peer* Form() { return form_; }

    // Logical units to this peer's pixels and back (by its form's DPI).
    int ToPixels(int logical) const;
    int ToLogical(int pixels) const;

    // The peer behind a window of ours, or nullptr.
    static Win32Peer* FromWindow(HWND window);

    // Window procedure of our own classes, and the subclass of native controls.
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam);
    static LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam, UINT_PTR id, DWORD_PTR data);

  private:
    void Create();
    void CreateForm();
    DWORD FormStyleBits() const;
    DWORD FormExStyleBits() const;
    void ApplyBounds();
    void ApplyFont();
    void ApplyValue();
    void ApplyRange();
    void ApplyItems();
    void ApplyCaption();
    void ApplyHint();
    void ApplyVisible();
    void ApplyAppearance();
    void RelayoutForDpi();
    void PlaceSheet();
    int SheetIndex() const;
    HWND ContainerWindow() const;  // where children are created

    // Message handling (ui_peer_events.cpp).
    LRESULT HandleOwn(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
    LRESULT HandleControl(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
    bool HandleChildNotification(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    HBRUSH ControlColour(HDC dc);
    void PaintImage(HDC dc);
    void PaintGroupFrame(HDC dc);
    HFONT CurrentFont() const;
    void DrawSpeedButton(const DRAWITEMSTRUCT& item);
    void ReportMouse(MouseAction action, WPARAM wparam, LPARAM lparam);
    Win32Peer* FindDefaultOrCancel(bool cancel);
    // Forms: focus the control that had it when the form was last active, else the first
    // control that takes Tab.
    void RestoreFocus();
    std::uint32_t BackgroundColour() const;

    const WidgetState& state_;
    PeerClient& client_;
    Win32Peer* parent_;
    Win32Peer* form_;  // the form this peer lives on (itself for a form)
    std::vector<Win32Peer*> children_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;  // forms: one tool tip window for every hint on it
    HFONT font_ = nullptr;    // owned when the widget asks for its own font
    HBRUSH brush_ = nullptr;  // background for WM_CTLCOLOR*, owned
    std::uint32_t brush_colour_ = kDefaultColour;
    DibSection picture_;
    UINT dpi_ = 96;              // forms
    int wheel_remainder_ = 0;    // edits: wheel delta not yet a whole notch
    bool updating_ = false;      // state being mirrored: do not report it back
    bool user_moving_ = false;   // forms: dragged by the user
    HWND last_focus_ = nullptr;  // forms: focused control when the form was deactivated
    bool dying_ = false;

    friend class Win32PeerAccess;
};

}  // namespace corvex::platform::win32
