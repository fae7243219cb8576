// The plug-in descriptor ("PiPL" property list) that tells the host, without running code, that
// a DLL is a filter, its menu name and category, its entry point and the image modes it takes.
// BuildPipl makes the resource bytes for the build and the tests; ParsePipl reads them back
// (tests and testhost).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::host {

// Resource type name, ID and language of the descriptor in each DLL.
inline constexpr char kPiplResourceType[] = "PIPL";
constexpr int kPiplResourceId = 16000;
constexpr int kPiplResourceLanguage = 1033;

// Mode-flag byte 0, most significant bit first: bitmap, greyscale, indexed, RGB, CMYK, HSL,
// HSB, multichannel.
constexpr std::uint8_t kModeFlagsBitmapGrayRgbMulti = 0xD1;
constexpr std::uint8_t kModeFlagsGrayRgbMulti = 0x51;

struct PiplDescriptor {
    std::string menu_name;      // "name": the filter's menu item
    std::uint8_t mode_byte = 0;  // first byte of "mode"; the other three are zero
};

// The ten properties, little-endian, each padded as the host expects. Throws
// std::invalid_argument for a menu name longer than 255 bytes (a one-byte length prefix).
std::vector<std::uint8_t> BuildPipl(const PiplDescriptor& descriptor);

// One property as stored: four-character codes in their readable order ("kind", "8BIM").
struct PiplProperty {
    std::string vendor;
    std::string key;
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;  // padding included
};

struct ParsedPipl {
    std::uint16_t format = 0;
    std::uint32_t version = 0;
    std::vector<PiplProperty> properties;
};

// Reads a property list; nullopt when the header or a property runs past the end.
std::optional<ParsedPipl> ParsePipl(const std::uint8_t* bytes, std::size_t size);

// Helpers to read property data: a four-character code stored little-endian, a string with a
// one-byte length prefix, a zero-terminated string (all bounded by the data).
std::string FourCharCode(const std::uint8_t* four_bytes);
std::string PascalString(const std::vector<std::uint8_t>& data);
std::string CString(const std::vector<std::uint8_t>& data);

}  // namespace corvex::host
