// Profile files and the application-data folder through the Win32 system functions.
#include <shlobj.h>
#include <windows.h>

#include <stdexcept>
#include <vector>

#include "platform/profile.h"
#include "platform/win32/text_win32.h"

// <windows.h> maps this name to the win.ini function; ours is a different function.
#undef WriteProfileString

namespace corvex::platform {
namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string RoamingAppDataFolder() {
    wchar_t path[MAX_PATH] = {};
    // Looked up each time and never created.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return {};
    }
    std::wstring folder(path);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return win32::Narrow(folder);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key) {
    const std::wstring wfile = win32::Widen(file);
    const std::wstring wsection = win32::Widen(section);
    const std::wstring wkey = win32::Widen(key);
    // The system returns the default for anything missing; a default no real value can
    // take tells the two apart.
    const wchar_t* const kMissing = L"\x01\x02missing\x02\x01";
    std::vector<wchar_t> buffer(256);
    while (true) {
        const DWORD n =
            GetPrivateProfileStringW(wsection.c_str(), wkey.c_str(), kMissing, buffer.data(),
                                     DWORD(buffer.size()), wfile.c_str());
        if (n + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
            const std::wstring value(buffer.data(), n);
            if (value == kMissing) return std::nullopt;
            return win32::Narrow(value);
        }
        buffer.resize(buffer.size() * 4);
    }
}

void WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    if (!WritePrivateProfileStringW(win32::Widen(section).c_str(), win32::Widen(key).c_str(),
                                    win32::Widen(value).c_str(), win32::Widen(file).c_str())) {
        throw std::runtime_error("Unable to write to " + file);
    }
}

bool CreateFolders(const std::string& folder) {
    if (folder.empty()) return false;
    const std::wstring path = win32::Widen(folder);
    // Each prefix that ends before a separator, then the whole path; drive roots and
    // existing folders simply fail to be created again.
    for (std::size_t pos = path.find_first_of(L"\\/", 1); pos != std::wstring::npos;
         pos = path.find_first_of(L"\\/", pos + 1)) {
        const std::wstring part = path.substr(0, pos);
        if (!part.empty() && part.back() != L':') CreateDirectoryW(part.c_str(), nullptr);
    }
    CreateDirectoryW(path.c_str(), nullptr);
    return IsFolder(path);
}

}  // namespace corvex::platform
