// Optional shared libraries, loaded by full path at run time and released with their owner.
#pragma once

#include <string>

namespace corvex::platform {

// The folder of components shared by installed programs, without trailing separator; ""
// when it cannot be determined. Win32: the common program files folder. POSIX:
// "/usr/local/lib".
std::string CommonProgramFilesFolder();

// One reference to a loaded library (move-only; released on destruction).
class SharedLibrary {
  public:
    using EntryPoint = void (*)();

    // Loads the library at `path`; IsLoaded() is false when that fails. Never throws
    // for a missing or unloadable file.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }
    // The exported entry point `name`, or nullptr when the library lacks it or is not loaded.
    EntryPoint Symbol(const std::string& name) const;

  private:
    void Release() noexcept;

    void* handle_ = nullptr;
};

}  // namespace corvex::platform
