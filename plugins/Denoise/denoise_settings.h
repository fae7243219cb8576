// The Denoise plug-in's settings: its dialog's section of the settings file and the
// options of `corvex denoise`.
#pragma once

#include <cstdint>

#include "ui/settings_table.h"

namespace corvex::denoise {

inline constexpr char kSettingsSection[] = "Denoise";
inline constexpr char kLumSigmaKey[] = "LumSigma";
inline constexpr char kChrSigmaKey[] = "ChrSigma";
inline constexpr std::int32_t kDefaultSigma = 40;

// The bars stop at 100 while the edits (and the options) reach 255.
inline const ui::SettingsTable kDenoiseSettings = {
    {.kind = ui::SettingKind::kPosition,
     .key = kLumSigmaKey,
     .stored_default = kDefaultSigma,
     .option = "luminance",
     .help = "luminance noise level",
     .position_min = 0,
     .position_max = 100,
     .value_min = 0,
     .value_max = 255,
     .value_default = kDefaultSigma},
    {.kind = ui::SettingKind::kPosition,
     .key = kChrSigmaKey,
     .stored_default = kDefaultSigma,
     .option = "chrominance",
     .help = "chrominance noise level",
     .position_min = 0,
     .position_max = 100,
     .value_min = 0,
     .value_max = 255,
     .value_default = kDefaultSigma},
};

}  // namespace corvex::denoise
