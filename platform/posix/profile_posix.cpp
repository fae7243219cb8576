// Profile files on POSIX: our own reader and writer of the initialisation-file format with
// the system profile functions' rules (case-insensitive names, first match wins, values
// trimmed and unquoted), writing through a temporary file and a rename so that a failed
// write never leaves a truncated file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace corvex::platform {
namespace {

constexpr std::string_view kSpaces = " \t\r\n\v\f";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kSpaces);
    return s.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    return Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
}

// The key of a "key=value" line and its value, or nullopt for other lines and comments.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
    const auto eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view value = Trim(trimmed.substr(eq + 1));
    // A value in matching quotes is given without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::pair{Trim(trimmed.substr(0, eq)), value};
}

struct ProfileText {
    std::vector<std::string> lines;  // without line ends
    std::string line_end = "\n";
    bool exists = false;
};

ProfileText LoadProfile(const std::string& file) {
    ProfileText text;
    std::ifstream in(file, std::ios::binary);
    if (!in) return text;
    text.exists = true;
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string content = buffer.str();
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
    if (content.find("\r\n") != std::string::npos) text.line_end = "\r\n";
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text.lines.push_back(std::move(line));
        start = end + 1;
    }
    return text;
}

[[noreturn]] void RefuseWrite(const std::string& file) {
    throw std::runtime_error("Unable to write to " + file);
}

// Replaces `file` by `content` atomically: a temporary file in the same folder, flushed,
// then renamed over the old one.
void StoreProfile(const std::string& file, const std::string& content, mode_t mode) {
    std::string temp = file + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) RefuseWrite(file);
    bool ok = fchmod(fd, mode) == 0;
    for (std::size_t done = 0; ok && done < content.size();) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        RefuseWrite(file);
    }
}

}  // namespace

std::string RoamingAppDataFolder() {
    std::string folder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        folder = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::string(home) + "/.config";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

std::optional<std::string> ReadProfileString(const std::string& file, const std::string& section,
                                             const std::string& key) {
    const ProfileText text = LoadProfile(file);
    bool in_section = false;
    bool seen_section = false;
    for (const std::string& line : text.lines) {
        if (const auto name = SectionName(line)) {
            // Only the first section of a name counts, as with the system functions.
            if (seen_section) return std::nullopt;
            in_section = SameName(*name, Trim(section));
            seen_section = in_section;
            continue;
        }
        if (!in_section) continue;
        if (const auto kv = KeyValue(line); kv && SameName(kv->first, Trim(key))) {
            return std::string(kv->second);
        }
    }
    return std::nullopt;
}

void WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    // A file marked read-only is refused even where the folder would allow replacing it.
    mode_t mode = 0644;
    struct stat st {};
    if (stat(file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 ||
            access(file.c_str(), W_OK) != 0) {
            RefuseWrite(file);
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        RefuseWrite(file);
    }

    ProfileText text = LoadProfile(file);
    const std::string entry = key + "=" + value;
    // Find the first section of that name, its key line, and its last non-blank line.
    std::ptrdiff_t section_line = -1, key_line = -1, last_line = -1;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const auto name = SectionName(text.lines[i]);
        if (section_line >= 0 && name) break;
        if (section_line < 0) {
            if (name && SameName(*name, Trim(section)))
                section_line = last_line = std::ptrdiff_t(i);
            continue;
        }
        if (!Trim(text.lines[i]).empty()) last_line = std::ptrdiff_t(i);
        if (const auto kv = KeyValue(text.lines[i]); kv && SameName(kv->first, Trim(key))) {
            key_line = std::ptrdiff_t(i);
            break;
        }
    }
    if (key_line >= 0) {
        text.lines[std::size_t(key_line)] = entry;
    } else if (section_line >= 0) {
        text.lines.insert(text.lines.begin() + last_line + 1, entry);
    } else {
        text.lines.push_back("[" + section + "]");
        text.lines.push_back(entry);
    }

    std::string content;
    for (const std::string& line : text.lines) content += line + text.line_end;
    StoreProfile(file, content, mode);
}

bool CreateFolders(const std::string& folder) {
    if (folder.empty()) return false;
    std::size_t pos = 0;
    while (true) {
        pos = folder.find('/', pos + 1);
        const std::string part = folder.substr(0, pos);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            break;  // the final check below decides
        }
        if (pos == std::string::npos) break;
    }
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace corvex::platform
