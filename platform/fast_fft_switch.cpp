/*
 * Finds the profile file that holds the fast-FFT switch and reads the switch from it, falling back
 * to on whenever the path, key or value is missing. ParseProfileInteger turns the stored text into
 * a 32-bit integer, using DigitValue to check each character against the base; ReadFastFftSwitch
 * combines ReadProfileString with it.
 */
#include "platform/fast_fft_switch.h"

#include <limits>

#include "platform/profile.h"

namespace corvex::platform {
namespace {

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    // Any character that is not a hex digit stays -1, which is below every base; a letter in base
    // 10 (for example 'a', 10) is not below 10, so it also gives -1.
    return value < base ? value : -1;
}

}  // namespace

std::string FftSwitchFilePath() {
    const std::string appdata = RoamingAppDataFolder();
    if (appdata.empty()) return {};
    return JoinPath(JoinPath(appdata, "Corvex PS"), "CorvexWindows.ini");
}

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or text that is only a sign or a prefix such as "-" or "0x", is not a number.
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // This check runs after every digit and keeps the value within the uint32 range, so the
        // 64-bit accumulator cannot overflow; "4294967296" fails at its last digit.
        if (value > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return std::nullopt;
    }
    // Hexadecimal spells the full 32-bit pattern ("$FFFFFFFF" is -1); decimal must fit.
    if (base == 16 && !negative) {
        // "$80000000" becomes INT32_MIN. A signed hex value such as "-$1" takes the decimal path
        // below and must fit as a magnitude, giving -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

bool ReadFastFftSwitch(const std::string& switch_file) {
    if (switch_file.empty()) return true;
    const std::optional<std::string> text =
        ReadProfileString(switch_file, "Advanced", "UseFastFFTLibrary");
    if (!text) return true;
    const std::optional<std::int32_t> value = ParseProfileInteger(*text);
    // "0" or "$0" turns the switch off; text that does not parse leaves it on.
    return value ? *value != 0 : true;
}

}  // namespace corvex::platform
