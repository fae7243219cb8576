/*
 * Moves values between a plug-in's settings table and its dialog's controls. Each entry finds its
 * control by key, and entries with no control, or with a null pointer for their kind, are skipped.
 * Loading and saving go through SettingsSection, so the file is opened once per value, in table
 * order. List indexes are checked against the entry's items on load, but positions are passed to
 * the pair unchecked.
 */
#include "ui/settings_binding.h"

#include <string>

#include "ui/settings.h"

namespace corvex::ui {
namespace {

// This is a linear search, and the first control with the key wins, so a later duplicate key is
// never used.
const SettingControl* ControlOf(std::span<const SettingControl> controls, std::string_view key) {
    for (const SettingControl& control : controls) {
        if (control.key == key) return &control;
    }
    return nullptr;
}

}  // namespace

void ApplyRanges(const SettingEntry& setting, TTrackEditPair& pair) {
    pair.Track().SetRange(setting.position_min, setting.position_max);
    pair.Edit().SetMinValue(setting.value_min);
    pair.Edit().SetMaxValue(setting.value_max);
}

void FillItems(const SettingEntry& setting, ComboBox& list) {
    for (std::string_view item : setting.items) list.AddItem(std::string(item));
}

void LoadSettingsTable(std::string_view section_name, std::span<const SettingEntry> table,
                       std::span<const SettingControl> controls) {
    const SettingsSection section{std::string(section_name)};
    for (const SettingEntry& setting : table) {
        const SettingControl* control = ControlOf(controls, setting.key);
        if (control == nullptr) continue;
        // The SettingsSection calls take std::string keys, so the view is copied once per entry.
        const std::string key(setting.key);
        switch (setting.kind) {
            case SettingKind::kPosition:
                if (control->pair != nullptr) {
                    control->pair->SetPosition(section.ReadInteger(key, setting.stored_default));
                }
                break;
            case SettingKind::kItem:
                if (control->list != nullptr) {
                    const int index = section.ReadInteger(key, setting.stored_default);
                    // With 3 items, a stored 5 or -1 falls back to stored_default.
                    const bool valid = index >= 0 && index < int(setting.items.size());
                    control->list->SetItemIndex(valid ? index : setting.stored_default);
                }
                break;
            case SettingKind::kSwitch:
                if (control->check != nullptr) {
                    // A non-zero stored_default makes the default checked.
                    control->check->SetChecked(section.ReadBool(key, setting.stored_default != 0));
                }
                break;
        }
    }
}

void SaveSettingsTable(std::string_view section_name, std::span<const SettingEntry> table,
                       std::span<const SettingControl> controls) {
    SettingsSection section{std::string(section_name)};
    for (const SettingEntry& setting : table) {
        const SettingControl* control = ControlOf(controls, setting.key);
        if (control == nullptr) continue;
        const std::string key(setting.key);
        switch (setting.kind) {
            case SettingKind::kPosition:
                // The bar's position is stored, not the edit's value.
                if (control->pair != nullptr) section.WriteInteger(key, control->pair->Position());
                break;
            case SettingKind::kItem:
                // The stored index is later checked against the items count by LoadSettingsTable.
                if (control->list != nullptr) section.WriteInteger(key, control->list->ItemIndex());
                break;
            case SettingKind::kSwitch:
                if (control->check != nullptr) section.WriteBool(key, control->check->Checked());
                break;
        }
    }
}

}  // namespace corvex::ui
