#include "math/fft_library.h"

#include <cctype>
#include <limits>

#include "platform/profile.h"

namespace corvex::math {
namespace {

constexpr char kFolder[] = "Corvex PS";
#if defined(_WIN32)
constexpr char kLibraryFile[] = "CXMath64.dll";
#else
constexpr char kLibraryFile[] = "libCXMath64.so";
#endif

template <typename T>
T Entry(const platform::SharedLibrary& library, const char* name) {
    // Entry points are stored as a generic function pointer and given their real type here.
    return reinterpret_cast<T>(library.Symbol(name));
}

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

}  // namespace

std::string FftSwitchFilePath() {
    return platform::JoinPath(platform::JoinPath(platform::RoamingAppDataFolder(), kFolder),
                              "CorvexWindows.ini");
}

std::string FastFftLibraryPath() {
    return platform::JoinPath(platform::JoinPath(platform::CommonProgramFilesFolder(), kFolder),
                              kLibraryFile);
}

std::optional<std::int32_t> ParseProfileInteger(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        if (value > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return std::nullopt;
    }
    // Hexadecimal spells the full 32-bit pattern ("$FFFFFFFF" is -1); decimal must fit.
    if (base == 16 && !negative) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

bool ReadFastFftSwitch(const std::string& switch_file) {
    const std::optional<std::string> text =
        platform::ReadProfileString(switch_file, "Advanced", "UseFastFFTLibrary");
    if (!text) return true;
    const std::optional<std::int32_t> value = ParseProfileInteger(*text);
    return value ? *value != 0 : true;
}

FastFftLibrary::FastFftLibrary(const std::string& path) : library_(path) {
    if (!library_.IsLoaded()) return;
    DoFFT_MKL = Entry<TForwardFFT_MKL>(library_, kFastForwardName);
    DoIFFT_MKL = Entry<TInverseFFT_MKL>(library_, kFastInverseName);
    DoFFT_NI_MKL = Entry<TForwardFFT_NI_MKL>(library_, kFastForwardNIName);
    DoIFFT_NI_MKL = Entry<TInverseFFT_NI_MKL>(library_, kFastInverseNIName);
}

}  // namespace corvex::math
