/*
 * Builds, once per module, an activation context for the version 6 common controls. It tries the
 * module's own manifest resource first, then a manifest file written to the temporary folder, and
 * releases the context through atexit when the module unloads. ActivationScope activates that
 * context around a block. EnsureCommonControls loads comctl32 inside such a scope, resolves four
 * entry points and initialises the control classes. RegisterWindowClassOnce keeps a mutex-guarded
 * list of the class names it registered, so each name is registered at most once and all of them
 * are unregistered at unload.
 */
#include "platform/win32/ui_module.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <list>

namespace corvex::platform::win32 {
namespace {

// The manifest that asks for the version 6 common controls. The module may also carry it
// as resource 2 of type RT_MANIFEST (ui_manifest.rc); when it does not, the same text is
// written once to a file in the temporary folder and the context is made from that file.
constexpr char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
    "<dependency><dependentAssembly><assemblyIdentity type=\"win32\" "
    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
    "processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>"
    "</dependentAssembly></dependency>\r\n"
    "</assembly>\r\n";

// `once` guards the single build. `context` stays INVALID_HANDLE_VALUE, not null, when both
// attempts fail, and every caller tests for that value.
struct ContextState {
    std::once_flag once;
    HANDLE context = INVALID_HANDLE_VALUE;
};

// A function-local static, so the state is constructed on first use.
ContextState& Context() {
    static ContextState state;
    return state;
}

// Returns INVALID_HANDLE_VALUE when the module has no resource 2 of type 24 (RT_MANIFEST), so the
// caller falls back to the file.
HANDLE MakeContextFromResource(HMODULE module) {
    if (FindResourceW(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24)) == nullptr)
        return INVALID_HANDLE_VALUE;
    wchar_t path[MAX_PATH];
    if (GetModuleFileNameW(module, path, MAX_PATH) == 0) return INVALID_HANDLE_VALUE;
    ACTCTXW actctx{};
    actctx.cbSize = sizeof actctx;
    // With these flags the context is read from resource 2 of the loaded module; lpSource still
    // has to name the module's file.
    actctx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    actctx.hModule = module;
    actctx.lpSource = path;
    actctx.lpResourceName = MAKEINTRESOURCEW(2);
    return CreateActCtxW(&actctx);
}

HANDLE MakeContextFromFile() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    // The appended file name is 31 characters, so a temporary path under MAX_PATH - 40 (220)
    // leaves room for it and the terminating null.
    if (length == 0 || length >= MAX_PATH - 40) return INVALID_HANDLE_VALUE;
    std::wstring path = std::wstring(folder) + L"corvex-common-controls.manifest";
    // CREATE_ALWAYS replaces any earlier copy. If the file cannot be opened, nothing is written
    // and CreateActCtxW reads whatever file is there, or fails.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        // sizeof - 1 leaves out the string's terminating null.
        WriteFile(file, kManifest, sizeof kManifest - 1, &written, nullptr);
        CloseHandle(file);
    }
    ACTCTXW actctx{};
    actctx.cbSize = sizeof actctx;
    actctx.lpSource = path.c_str();
    return CreateActCtxW(&actctx);
}

// Runs at unload through atexit. Resetting the handle makes a second call do nothing.
void ReleaseContext() {
    ContextState& state = Context();
    if (state.context != INVALID_HANDLE_VALUE) ReleaseActCtx(state.context);
    state.context = INVALID_HANDLE_VALUE;
}

HANDLE CommonControlsContext() {
    ContextState& state = Context();
    // Concurrent first callers wait for this single build, so ReleaseContext is registered with
    // atexit exactly once.
    std::call_once(state.once, [&state] {
        state.context = MakeContextFromResource(ThisModule());
        if (state.context == INVALID_HANDLE_VALUE) state.context = MakeContextFromFile();
        // An atexit function of a DLL runs when the DLL unloads.
        std::atexit(ReleaseContext);
    });
    return state.context;
}

struct ClassRegistry {
    std::mutex mutex;
    // A std::list never moves its elements when names are added, so the c_str() pointers already
    // handed out stay valid until UnregisterClasses clears the list.
    std::list<std::wstring> names;  // stable addresses: callers keep c_str()
};

ClassRegistry& Classes() {
    static ClassRegistry registry;
    return registry;
}

void UnregisterClasses() {
    ClassRegistry& registry = Classes();
    std::lock_guard lock(registry.mutex);
    for (const std::wstring& name : registry.names) UnregisterClassW(name.c_str(), ThisModule());
    registry.names.clear();
}

}  // namespace

HINSTANCE ThisModule() {
    // Resolved once. FROM_ADDRESS with this function's address yields the module that contains
    // this code. UNCHANGED_REFCOUNT makes the lookup add no reference, so it does not keep a DLL
    // from unloading.
    static const HINSTANCE module = [] {
        HMODULE handle = nullptr;
        GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ThisModule), &handle);
        return handle;
    }();
    return module;
}

ActivationScope::ActivationScope() {
    HANDLE context = CommonControlsContext();
    // `active_` stays false when there is no context or activation fails, so the destructor skips
    // deactivation.
    if (context != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(context, &cookie_) != FALSE;
}

ActivationScope::~ActivationScope() {
    // Deactivates with the cookie from the constructor. Nested scopes unwind in reverse order,
    // which is the order activations must be undone.
    if (active_) DeactivateActCtx(0, cookie_);
}

bool HasCommonControlsContext() { return CommonControlsContext() != INVALID_HANDLE_VALUE; }

const CommonControlsApi& EnsureCommonControls() {
    // Built once. When comctl32 cannot be loaded, the static copy keeps all four entries null, so
    // callers test each pointer before use.
    static const CommonControlsApi api = [] {
        CommonControlsApi loaded;
        // The context is active during LoadLibraryW, so the loader binds the version 6 comctl32
        // that the manifest names.
        ActivationScope scope;
        // Stays loaded for the life of the process: it is a system library.
        HMODULE library = LoadLibraryW(L"comctl32.dll");
        if (library == nullptr) return loaded;
        auto entry = [library](const char* name) {
            return reinterpret_cast<void*>(GetProcAddress(library, name));
        };
        loaded.InitCommonControlsEx =
            reinterpret_cast<decltype(loaded.InitCommonControlsEx)>(entry("InitCommonControlsEx"));
        loaded.SetWindowSubclass =
            reinterpret_cast<decltype(loaded.SetWindowSubclass)>(entry("SetWindowSubclass"));
        loaded.RemoveWindowSubclass =
            reinterpret_cast<decltype(loaded.RemoveWindowSubclass)>(entry("RemoveWindowSubclass"));
        loaded.DefSubclassProc =
            reinterpret_cast<decltype(loaded.DefSubclassProc)>(entry("DefSubclassProc"));
        // Without InitCommonControlsEx the classes are not initialised, but the other entries
        // found are still returned.
        if (loaded.InitCommonControlsEx != nullptr) {
            INITCOMMONCONTROLSEX controls{};
            controls.dwSize = sizeof controls;
            controls.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                             ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES;
            loaded.InitCommonControlsEx(&controls);
        }
        return loaded;
    }();
    return api;
}

const wchar_t* RegisterWindowClassOnce(const wchar_t* name, WNDPROC procedure, UINT style,
                                       HBRUSH background) {
    ClassRegistry& registry = Classes();
    std::lock_guard lock(registry.mutex);
    // A linear search under the lock. A known name returns the stored copy without registering
    // again, so repeated calls give the same pointer.
    for (const std::wstring& known : registry.names)
        if (known == name) return known.c_str();
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = style;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = ThisModule();
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // arrow
    window_class.hbrBackground = background;
    window_class.lpszClassName = name;
    // A class that already exists under this name is accepted and recorded like a new one, so it
    // is also unregistered at unload.
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    // The unregister hook is added when the first name enters the list.
    if (registry.names.empty()) std::atexit(UnregisterClasses);
    registry.names.emplace_back(name);
    return registry.names.back().c_str();
}

}  // namespace corvex::platform::win32
