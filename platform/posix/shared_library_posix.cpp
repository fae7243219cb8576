/*
 * Owns one dlopen handle. Construction opens it, a move hands it over and leaves the source empty,
 * and Release closes and clears it, so destroying a moved-from object does nothing.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstring>
#include <utility>

namespace corvex::platform {

std::string CommonProgramFilesFolder() { return "/usr/local/lib"; }

// An empty path gives an unloaded library without calling dlopen; RTLD_NOW resolves every symbol
// at load, so a missing dependency fails here.
SharedLibrary::SharedLibrary(const std::string& path)
    : handle_(path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

SharedLibrary::~SharedLibrary() { Release(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        // Skipped on self-move, where releasing first would close the handle being taken.
        Release();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary::EntryPoint SharedLibrary::Symbol(const std::string& name) const {
    if (handle_ == nullptr) return nullptr;
    void* address = dlsym(handle_, name.c_str());
    EntryPoint entry = nullptr;
    static_assert(sizeof entry == sizeof address);
    // The data pointer is copied bytewise into the function pointer because the language has no
    // direct cast between them.
    std::memcpy(&entry, &address, sizeof entry);
    return entry;
}

void SharedLibrary::Release() noexcept {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace corvex::platform
