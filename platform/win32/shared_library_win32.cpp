/*
 * Owns a loaded DLL handle and finds the shell's common program files folder. An empty path or a
 * failed LoadLibraryW leaves the handle null, after which Symbol returns null. The destructor and
 * move assignment free the held module through Release, and a move leaves the source null so the
 * module is freed once.
 */
#include "platform/shared_library.h"

#include <windows.h>
#include <shlobj.h>

#include <utility>

#include "platform/win32/text_win32.h"

namespace corvex::platform {

std::string CommonProgramFilesFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT,
                                path))) {
        return {};
    }
    std::wstring folder(path);
    // Trailing separators are trimmed, but a drive root such as "C:\" keeps its own.
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return win32::Narrow(folder);
}

SharedLibrary::SharedLibrary(const std::string& path)
    : handle_(path.empty() ? nullptr : LoadLibraryW(win32::Widen(path).c_str())) {}

SharedLibrary::~SharedLibrary() { Release(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        // The module already held is freed before taking the other's, so it is not leaked.
        Release();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary::EntryPoint SharedLibrary::Symbol(const std::string& name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<EntryPoint>(
        GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
}

void SharedLibrary::Release() noexcept {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

}  // namespace corvex::platform
