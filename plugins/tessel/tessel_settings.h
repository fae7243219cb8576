// The Multiscale Sharpen plug-in's settings: its dialog's section "Tessel" of the settings
// file and the options of `corvex multiscale-sharpen`, in the options' order.
#pragma once

#include "plugins/tessel/tessel_engine.h"
#include "ui/settings_table.h"

namespace corvex::tessel {

// The section of the settings file that the dialog's LoadSettingsTable and SaveSettingsTable calls
// read and write.
inline constexpr char kSettingsSection[] = "Tessel";

// The separation filter of each item of the filter list.
inline constexpr TTSLFilter kFilterOfItem[] = {TTSLFilter::TSL_GAUSSIAN,
                                                TTSLFilter::TSL_EXPONENTIAL,
                                                TTSLFilter::TSL_LORENTZIAN, TTSLFilter::TSL_CAUCHY};

namespace detail {
// The five detail bands share this entry: positions 0 to 100 map to values 0 to 100, with a
// default of 0. SettingsFromAdjustments turns a value into a gain of value / 50, so 0 gives no
// sharpening and 100 gives 2.
inline ui::SettingEntry DetailSetting(std::string_view key, std::string_view option,
                                     std::string_view help) {
    return {.kind = ui::SettingKind::kPosition,
            .key = key,
            .stored_default = 0,
            .option = option,
            .help = help,
            .position_min = 0,
            .position_max = 100,
            .value_min = 0,
            .value_max = 100,
            .value_default = 0};
}
}  // namespace detail

// The dialog indexes these entries by the keys D1 to D5, Halo and Filter. A Halo reduction of 100
// (the default) gives Halo = 100 - 100 = 0, so none of the overshoot survives. Filter's stored
// default, 2, is the list index that kFilterOfItem maps to TSL_LORENTZIAN.
inline const ui::SettingsTable kTesselSettings = {
    detail::DetailSetting("D1", "very-small", "very small details (gain value / 50)"),
    detail::DetailSetting("D2", "small", "small details"),
    detail::DetailSetting("D3", "medium", "medium details"),
    detail::DetailSetting("D4", "large", "large details"),
    detail::DetailSetting("D5", "very-large", "very large details"),
    {.kind = ui::SettingKind::kPosition,
     .key = "Halo",
     .stored_default = 100,
     .option = "halo-reduction",
     .help = "how much brightening beyond 1.15 times the luminance is removed",
     .position_min = 0,
     .position_max = 100,
     .value_min = 0,
     .value_max = 100,
     .value_default = 100},
    {.kind = ui::SettingKind::kItem,
     .key = "Filter",
     .stored_default = 2,
     .option = "filter",
     .help = "separation filter",
     .items = {"Gaussian", "Exponential", "Lorentzian", "Cauchy"},
     .words = {"gaussian", "exponential", "lorentzian", "cauchy"}},
};

}  // namespace corvex::tessel
