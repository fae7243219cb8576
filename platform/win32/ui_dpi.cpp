/*
 * Finds the DPI for windows, points and monitors, and keeps one dialog font per DPI. Newer entry
 * points are looked up by name once each, falling back to the screen DC's LOGPIXELSY and finally
 * to 96. DialogFont caches fonts in a mutex-guarded map shared by all threads and registers
 * DeleteFonts with atexit when the first font is stored. The cache keeps owning the handles it
 * hands out.
 */
#include "platform/win32/ui_dpi.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace corvex::platform::win32 {
namespace {

// Entry points of newer systems, looked up at run time so that the module loads everywhere.
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

template <typename Fn>
Fn Lookup(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    // The module is loaded when it is not already mapped; a failure there or in GetProcAddress
    // yields a null function pointer.
    if (handle == nullptr) handle = LoadLibraryW(module);  // shcore stays loaded: harmless
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

UINT ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    // Falls back to 96 when no screen DC is available or it reports a non-positive value.
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

UINT DpiForMonitor(HMONITOR monitor) {
    static const auto get_dpi_for_monitor =
        Lookup<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (get_dpi_for_monitor != nullptr && monitor != nullptr &&
        SUCCEEDED(get_dpi_for_monitor(monitor, 0 /* effective */, &x, &y)) && y > 0)
        return y;
    return ScreenDpi();
}

struct FontCache {
    std::mutex mutex;
    std::map<UINT, HFONT> fonts;
};

FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

void DeleteFonts() {
    FontCache& cache = Fonts();
    std::lock_guard lock(cache.mutex);
    for (auto& [dpi, font] : cache.fonts) DeleteObject(font);
    cache.fonts.clear();
}

LOGFONTW MessageFont(UINT dpi) {
    static const auto for_dpi =
        Lookup<SystemParametersInfoForDpiFn>(L"user32.dll", "SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (for_dpi != nullptr &&
        for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) != FALSE)
        return metrics.lfMessageFont;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) != FALSE) {
        font = metrics.lfMessageFont;
        // Reported at the resolution the process sees for the screen.
        font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(ScreenDpi()));
        return font;
    }
    // Last resort of 9 points. At 144 DPI this is -MulDiv(9, 144, 72) = -18, where a negative
    // height selects by character height.
    font.lfHeight = -MulDiv(9, static_cast<int>(dpi), 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, L"Segoe UI", LF_FACESIZE);
    return font;
}

}  // namespace

UINT DpiForWindow(HWND window) {
    static const auto get_dpi_for_window =
        Lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (window != nullptr && get_dpi_for_window != nullptr) {
        const UINT dpi = get_dpi_for_window(window);
        // GetDpiForWindow returns 0 for an invalid window, and the code then falls back to the
        // monitor lookup.
        if (dpi > 0) return dpi;
    }
    if (window != nullptr)
        return DpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
    return DpiForMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

UINT DpiForPoint(POINT point) {
    return DpiForMonitor(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST));
}

HFONT DialogFont(UINT dpi) {
    // Zero is treated as 96, so it shares the 96 entry.
    if (dpi == 0) dpi = 96;
    FontCache& cache = Fonts();
    std::lock_guard lock(cache.mutex);
    auto found = cache.fonts.find(dpi);
    if (found != cache.fonts.end()) return found->second;
    // Registered only when the map is empty, i.e. before its first entry.
    if (cache.fonts.empty()) std::atexit(DeleteFonts);
    LOGFONTW font = MessageFont(dpi);
    HFONT handle = CreateFontIndirectW(&font);
    // If creation fails, the stock GUI font is cached in place of a font for this dpi.
    if (handle == nullptr) handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    cache.fonts.emplace(dpi, handle);
    return handle;
}

}  // namespace corvex::platform::win32
