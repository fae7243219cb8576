// The switch that enables the optional fast FFT library, and the integer syntax of profile
// files. Read in this one place: by the FFT (math/fft_library.h) and the dialogs' settings
// (ui/settings.h).
//
// The switch is key "UseFastFFTLibrary" of section "Advanced" in
// <roaming application data>/Corvex PS/CorvexWindows.ini, default on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::platform {

// The full path of the switch file; empty when there is no application-data folder.
std::string FftSwitchFilePath();

// An integer as stored in profile files: decimal with an optional sign, or hexadecimal
// after "0x" or "$" (spelling the full 32-bit pattern: "$FFFFFFFF" is -1); nullopt when
// the text is not such a number or does not fit 32 bits.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

// The switch as stored in `switch_file`: any non-zero integer is on; a missing file, key
// or unreadable value gives on.
bool ReadFastFftSwitch(const std::string& switch_file);

}  // namespace corvex::platform
