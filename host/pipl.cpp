/*
 * Serialises the filter's descriptor into a little-endian property list and reads such lists back.
 * BuildPipl gathers ten key/data pairs, each data block already encoded by the string and integer
 * helpers, then writes a 10-byte header (format word, list version, property count) followed by
 * each property behind a 16-byte header. ParsePipl walks the same layout, checking every header
 * and data block against the buffer size, and the read helpers turn stored codes and strings back
 * into text.
 */
#include "host/pipl.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace corvex::host {
namespace {

constexpr char kCategory[] = "Corvex (64-bit)";
constexpr char kEntryPoint[] = "PluginMain";
constexpr char kEnableInfo[] = "in (PSHOP_ImageMode, RGBMode, RGB48Mode, GrayScaleMode, Gray16Mode)";
constexpr std::uint32_t kFilterInterfaceVersion = 0x00040000;  // version 4, sub-version 0
// Written twice into "ms32", one value per image side.
constexpr std::uint32_t kMaxImageSide = 2000000;
// Each case takes four bytes in "fici", so this count sets that block's length.
constexpr int kFilterCaseCount = 7;

// Low byte first, as every integer in the list is stored.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Four-character codes are 32-bit integers with the first character most significant, so
// little-endian storage reverses them ("8BIM" is stored as "MIB8").
void PutCode(std::vector<std::uint8_t>& out, std::string_view code) {
    std::uint32_t v = 0;
    // For "8BFM" the bytes 0x38 0x42 0x46 0x4D accumulate to 0x3842464D, which PutU32 writes as 4D
    // 46 42 38.
    for (char c : code) v = (v << 8) | static_cast<std::uint8_t>(c);
    PutU32(out, v);
}

// Strings take the next multiple of four strictly beyond their content, so at least one zero
// byte always follows.
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> content) {
    // Adding four before rounding down gives 5 bytes to 8, 4 bytes to 8 (four zeros added) and 0
    // bytes to 4.
    content.resize((content.size() + 4) / 4 * 4, 0);
    return content;
}

std::vector<std::uint8_t> PascalData(std::string_view text) {
    if (text.size() > 255) throw std::invalid_argument("PiPL string longer than 255 bytes");
    // The one-byte length comes first, so "Blur" becomes 5 bytes and pads to 8.
    std::vector<std::uint8_t> content{static_cast<std::uint8_t>(text.size())};
    content.insert(content.end(), text.begin(), text.end());
    return Padded(std::move(content));
}

std::vector<std::uint8_t> CStringData(std::string_view text) {
    std::vector<std::uint8_t> content(text.begin(), text.end());
    // The terminator counts before padding: "PluginMain" is 10 bytes, 11 with the zero, padded to
    // 12.
    content.push_back(0);
    return Padded(std::move(content));
}

std::vector<std::uint8_t> U32Data(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> data;
    for (std::uint32_t v : values) PutU32(data, v);
    return data;
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

std::vector<std::uint8_t> BuildPipl(const PiplDescriptor& descriptor) {
    std::vector<std::pair<std::string_view, std::vector<std::uint8_t>>> properties;
    std::vector<std::uint8_t> kind;
    PutCode(kind, "8BFM");
    properties.emplace_back("kind", std::move(kind));
    properties.emplace_back("name", PascalData(descriptor.menu_name));
    properties.emplace_back("catg", PascalData(kCategory));
    properties.emplace_back("vers", U32Data({kFilterInterfaceVersion}));
    properties.emplace_back("8664", CStringData(kEntryPoint));
    properties.emplace_back("mode", std::vector<std::uint8_t>{descriptor.mode_byte, 0, 0, 0});
    properties.emplace_back("enbl", CStringData(kEnableInfo));
    properties.emplace_back("ms32", U32Data({kMaxImageSide, kMaxImageSide}));
    properties.emplace_back("flly", std::vector<std::uint8_t>{0x80, 0, 0, 0});  // filter layers
    // Every case: straight input, straight output, no flags, a zero byte.
    std::vector<std::uint8_t> cases(4 * kFilterCaseCount, 0);
    // Stepping by four sets bytes 0 and 1 of each of the seven records and leaves bytes 2 and 3
    // zero.
    for (std::size_t i = 0; i < cases.size(); i += 4) cases[i] = cases[i + 1] = 0x01;
    properties.emplace_back("fici", std::move(cases));

    std::vector<std::uint8_t> out;
    PutU16(out, 1);  // format word
    PutU32(out, 0);  // property-list version
    PutU32(out, static_cast<std::uint32_t>(properties.size()));
    for (const auto& [key, data] : properties) {
        // Each property header is vendor code, key, an ID written as 0, then the data length
        // including padding; ParsePipl reads these same 16 bytes.
        PutCode(out, "8BIM");
        PutCode(out, key);
        PutU32(out, 0);
        PutU32(out, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

std::string FourCharCode(const std::uint8_t* four_bytes) {
    // Reverses the little-endian storage, so the stored bytes "MFB8" read back as "8BFM".
    return {static_cast<char>(four_bytes[3]), static_cast<char>(four_bytes[2]),
            static_cast<char>(four_bytes[1]), static_cast<char>(four_bytes[0])};
}

std::string PascalString(const std::vector<std::uint8_t>& data) {
    if (data.empty()) return {};
    // The prefix is clamped to the bytes present: {9, 'a', 'b'} gives n = min(9, 2) = 2 and
    // returns "ab".
    const std::size_t n = std::min<std::size_t>(data[0], data.size() - 1);
    return std::string(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(n));
}

std::string CString(const std::vector<std::uint8_t>& data) {
    std::string s;
    // Stops at the first zero, or at the end of the data when no terminator is present.
    for (std::uint8_t b : data) {
        if (b == 0) break;
        s.push_back(static_cast<char>(b));
    }
    return s;
}

std::optional<ParsedPipl> ParsePipl(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t kHeader = 10;
    constexpr std::size_t kPropertyHeader = 16;
    if (bytes == nullptr || size < kHeader) return std::nullopt;
    ParsedPipl pipl;
    pipl.format = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    pipl.version = GetU32(bytes + 2);
    // A count larger than the properties present ends in nullopt at the first header that does not
    // fit; bytes after the last counted property are ignored.
    const std::uint32_t count = GetU32(bytes + 6);
    std::size_t pos = kHeader;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Comparing the remaining bytes instead of pos plus the header size cannot overflow, since
        // every earlier check keeps pos at or below size.
        if (size - pos < kPropertyHeader) return std::nullopt;
        PiplProperty property;
        property.vendor = FourCharCode(bytes + pos);
        property.key = FourCharCode(bytes + pos + 4);
        property.id = GetU32(bytes + pos + 8);
        const std::uint32_t length = GetU32(bytes + pos + 12);
        pos += kPropertyHeader;
        // The 32-bit length is checked the same way, so a huge value is refused before assign
        // reads past the buffer.
        if (size - pos < length) return std::nullopt;
        property.data.assign(bytes + pos, bytes + pos + length);
        pos += length;
        pipl.properties.push_back(std::move(property));
    }
    return pipl;
}

}  // namespace corvex::host
