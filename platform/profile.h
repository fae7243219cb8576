// The user's application-data folder and profile (INI) files.
//
// Profile files are the classic initialisation-file format: "[Section]" lines, each
// followed by "key=value" lines. Section and key names compare case-insensitively; values
// are text. Files are opened on every call; nothing is cached.
#pragma once

#include <optional>
#include <string>

// The Win32 headers define WriteProfileString as a macro for the win.ini function; it must not
// rename ours in a file that includes both (include this header after <windows.h>).
#ifdef WriteProfileString
#undef WriteProfileString
#endif

namespace corvex::platform {

// The user's roaming application-data folder without trailing separator, looked up each time
// without creating it; "" when it cannot be determined. Win32: the special folder for roaming
// application data. POSIX: $XDG_CONFIG_HOME, else $HOME/.config.
std::string RoamingAppDataFolder();

// Joins folder and name with the platform's separator ("\\" on Win32, "/" on POSIX).
std::string JoinPath(const std::string& folder, const std::string& name);

// Profile (INI) file access with the system's profile-function semantics: case-insensitive
// section and key names, missing file/section/key -> std::nullopt.
std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key);

// Writes (creating the file and section as needed, leaving other keys and sections untouched).
// Throws std::runtime_error("Unable to write to " + file) when the write is refused.
void WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);

// Creates the folder and any missing parents; true when it exists afterwards.
bool CreateFolders(const std::string& folder);

}  // namespace corvex::platform
