// A dialog's LoadSettings and SaveSettings driven by its plug-in's settings table: each
// entry's control, found by key, is read from or written to the plug-in's section.
#pragma once

#include <span>
#include <string_view>

#include "ui/settings_table.h"
#include "ui/track_edit_pair.h"
#include "ui/widgets.h"

namespace corvex::ui {

// The control of one table entry: a pair (kPosition), a list (kItem) or a check box
// (kSwitch).
struct SettingControl {
    std::string_view key = {};
    TTrackEditPair* pair = nullptr;
    ComboBox* list = nullptr;
    CheckBox* check = nullptr;
};

// Gives a pair its entry's bar range and edit range.
void ApplyRanges(const SettingEntry& setting, TTrackEditPair& pair);
// Fills a list with its entry's items.
void FillItems(const SettingEntry& setting, ComboBox& list);

// Reads every entry that has a control, in table order: positions through the pair (the
// edit then shows the bar's value), list indexes that name no item as the default.
void LoadSettingsTable(std::string_view section, std::span<const SettingEntry> table,
                       std::span<const SettingControl> controls);
// Writes every entry that has a control: positions, item indexes, check states.
void SaveSettingsTable(std::string_view section, std::span<const SettingEntry> table,
                       std::span<const SettingControl> controls);

}  // namespace corvex::ui
