// A plug-in's settings, described once: what its dialog stores in the settings file and
// what the command-line tool offers as options. Pure data, so that the engines' libraries
// (which the command-line tool links) can hold their plug-in's table.
//
// kPosition: a track bar / edit pair. The dialog stores the bar's position under `key`
// (`stored_default` when missing); the edit's range is [value_min, value_max], which is
// also the option's range, and the option's default is `value_default`, the edit's value
// at the stored default.
// kItem: a list; the dialog stores the item index (`stored_default` when missing or not an
// item); the option takes the word of the same index.
// kSwitch: a check box; stored as a boolean, an option --name / --no-name.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::ui {

enum class SettingKind : std::uint8_t { kPosition, kItem, kSwitch };

struct SettingEntry {
    SettingKind kind = SettingKind::kPosition;
    std::string_view key = {};        // key in the plug-in's section of the settings file
    std::int32_t stored_default = 0;  // bar position, item index, or 0 / 1
    std::string_view option = {};     // command-line option without "--"; empty: none
    std::string_view help = {};       // the option's help line

    // kPosition only.
    std::int32_t position_min = 0;
    std::int32_t position_max = 0;
    double value_min = 0.0;
    double value_max = 0.0;
    double value_default = 0.0;
    bool whole_numbers = false;  // the option takes whole numbers

    // kItem only: the dialog's items and the option's words, in the same order.
    std::vector<std::string_view> items = {};
    std::vector<std::string_view> words = {};
};

using SettingsTable = std::vector<SettingEntry>;

// The entry of `key`; throws std::logic_error when the table has none.
inline const SettingEntry& SettingOf(std::span<const SettingEntry> table, std::string_view key) {
    for (const SettingEntry& setting : table) {
        if (setting.key == key) return setting;
    }
    throw std::logic_error("no setting " + std::string(key));
}

}  // namespace corvex::ui
