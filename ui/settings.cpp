/*
 * Reads and writes the plug-ins' settings file through the platform profile functions. Each call
 * rebuilds the path from the roaming application-data folder, so nothing is cached. An empty
 * folder makes every read return the caller's default and every write do nothing. Integers are
 * parsed by ParseProfileInteger and floats by ParseFloat, while booleans are stored as integers.
 * Floats are written with up to 15 significant digits.
 */
#include "ui/settings.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/fast_fft_switch.h"
#include "platform/profile.h"

namespace corvex::ui {
namespace {

constexpr const char* kSettingsFolderName = "Corvex";
constexpr const char* kSettingsFileName = "CorvexPlugins.ini";

// Floating point written with a point; a comma (the separator of many locales) reads as
// one too, so files written under either convention round-trip.
std::optional<double> ParseFloat(std::string text) {
    // Only the first comma is changed, so "1,5" reads as 1.5 but "1,000,5" is rejected.
    if (const auto comma = text.find(','); comma != std::string::npos) text[comma] = '.';
    // std::from_chars does not accept a leading '+', so it is removed first.
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "1.5x" is rejected; "inf" and "nan" parse but are
    // refused as not finite.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> ReadValue(const std::string& file, const std::string& section,
                                     const std::string& key) {
    // An empty path means there is no settings folder, and the value counts as missing.
    if (file.empty()) return std::nullopt;
    return platform::ReadProfileString(file, section, key);
}

}  // namespace

std::string SettingsFolder() {
    const std::string appdata = platform::RoamingAppDataFolder();
    return appdata.empty() ? std::string{} : platform::JoinPath(appdata, kSettingsFolderName);
}

std::string SettingsFilePath() {
    const std::string folder = SettingsFolder();
    return folder.empty() ? std::string{} : platform::JoinPath(folder, kSettingsFileName);
}

SettingsSection::SettingsSection(std::string section) : section_(std::move(section)) {}

int SettingsSection::ReadInteger(const std::string& key, int default_value) const {
    const auto text = ReadValue(SettingsFilePath(), section_, key);
    if (!text) return default_value;
    // Text that does not parse as an integer also gives the default.
    return platform::ParseProfileInteger(*text).value_or(default_value);
}

bool SettingsSection::ReadBool(const std::string& key, bool default_value) const {
    // The default goes through as 0 or 1, and any non-zero stored integer reads as true.
    return ReadInteger(key, default_value ? 1 : 0) != 0;
}

double SettingsSection::ReadFloat(const std::string& key, double default_value) const {
    const auto text = ReadValue(SettingsFilePath(), section_, key);
    if (!text) return default_value;
    return ParseFloat(*text).value_or(default_value);
}

namespace {

// Without an application-data folder there is nowhere sensible to keep settings: they are
// not saved (rather than written to the root of a drive), and the dialog still closes.
void WriteValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string folder = SettingsFolder();
    if (folder.empty()) return;
    // The folder is created before each write, so the first save works on a fresh profile.
    platform::CreateFolders(folder);
    platform::WriteProfileString(platform::JoinPath(folder, kSettingsFileName), section, key,
                                 value);
}

}  // namespace

void SettingsSection::WriteInteger(const std::string& key, int value) {
    WriteValue(section_, key, std::to_string(value));
}

void SettingsSection::WriteBool(const std::string& key, bool value) {
    WriteValue(section_, key, value ? "1" : "0");
}

void SettingsSection::WriteFloat(const std::string& key, double value) {
    char text[64];
    // Fifteen significant digits in general format write 0.1 as "0.1"; 64 characters leave ample
    // room.
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    WriteValue(section_, key, std::string(text, result.ptr));
}

bool ReadUseFastFftLibrary() { return platform::ReadFastFftSwitch(platform::FftSwitchFilePath()); }

}  // namespace corvex::ui
