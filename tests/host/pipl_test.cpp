/*
 * Checks the property list built for each plug-in against bytes assembled by hand. It then parses
 * lists back and probes the parser and string readers with short, corrupt and overlong input.
 * Expected bytes come from Pad and Pascal, which fill to a fixed total, and from kSix. kSix gives
 * each deliverable's menu name, padded name length, mode byte and whether Prepare reserves space.
 * The first test also confirms the registry holds exactly these six.
 */
#include "host/pipl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/deliverables.h"

namespace corvex::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the text with no terminator, then zero-fills (or cuts) it to exactly total bytes.
Bytes Pad(std::string text, std::size_t total) {
    Bytes b(text.begin(), text.end());
    b.resize(total, 0);
    return b;
}

// Prefixes a single length byte, so text must stay under 256 characters. For example,
// Pascal("Denoise...", 12) gives the byte 10, the ten characters, then one zero.
Bytes Pascal(const std::string& text, std::size_t total) {
    return Pad(std::string(1, static_cast<char>(text.size())) + text, total);
}

struct Expected {
    const char* target;
    const char* menu_name;
    std::size_t name_length;
    std::uint8_t mode_byte;
    bool prepare_sets_space;
};

// The six plug-ins as they must appear to the host.
constexpr Expected kSix[] = {
    {"halden", "Simple Deconvolution...", 28, 0xD1, true},
    {"morrow", "Deconvolution...", 20, 0xD1, true},
    {"tessel", "Multiscale Sharpen...", 24, 0x51, false},
    {"Multiscale", "Multiscale Contrast...", 24, 0x51, false},
    {"kavel", "Wavelet Sharpen...", 20, 0x51, false},
    {"Denoise", "Denoise...", 12, 0xD1, true},
};

TEST(PiplTest, SixDeliverablesCarryTheirDescriptorByteForByte) {
    ASSERT_EQ(Deliverables().size(), std::size(kSix));
    // The last property's data is this 4-byte entry repeated seven times, 28 bytes in all.
    const Bytes fici_entry{0x01, 0x01, 0x00, 0x00};
    Bytes fici;
    for (int i = 0; i < 7; ++i) fici.insert(fici.end(), fici_entry.begin(), fici_entry.end());

    for (const Expected& e : kSix) {
        SCOPED_TRACE(e.target);
        const Deliverable* d = FindDeliverable(e.target);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->prepare_sets_space, e.prepare_sets_space);
        const Bytes bytes = BuildPipl(DescriptorOf(*d));

        // Header, then each property's vendor, key, ID and length, with the key bytes reversed.
        const Bytes header{1, 0, 0, 0, 0, 0, 10, 0, 0, 0};
        ASSERT_GE(bytes.size(), header.size());
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10), header);

        struct Prop {
            const char* stored_key;  // as the bytes stand in the file
            Bytes data;
        };
        // Keys stand reversed here, and ParsePipl returns them in reading order in the next test.
        // The order of this vector is the order the list must have.
        const std::vector<Prop> props{
            {"dnik", {'M', 'F', 'B', '8'}},
            {"eman", Pascal(e.menu_name, e.name_length)},
            {"gtac", Pascal("Corvex (64-bit)", 20)},
            {"srev", {0x00, 0x00, 0x04, 0x00}},
            {"4668", Pad("PluginMain", 12)},
            {"edom", {e.mode_byte, 0, 0, 0}},
            {"lbne",
             Pad("in (PSHOP_ImageMode, RGBMode, RGB48Mode, GrayScaleMode, Gray16Mode)", 72)},
            {"23sm", {0x80, 0x84, 0x1E, 0x00, 0x80, 0x84, 0x1E, 0x00}},
            {"yllf", {0x80, 0, 0, 0}},
            {"icif", fici},
        };
        Bytes expected = header;
        for (const Prop& p : props) {
            // The vendor is stored reversed too, and the parser reports it as 8BIM.
            const std::string vendor_and_key = std::string("MIB8") + p.stored_key;
            expected.insert(expected.end(), vendor_and_key.begin(), vendor_and_key.end());
            const auto n = static_cast<std::uint32_t>(p.data.size());
            // Four zero bytes of ID come first, then the length, low byte first. Writing only the
            // low byte holds because every data block here is under 256 bytes; the longest is 72.
            expected.insert(expected.end(), {0, 0, 0, 0, static_cast<std::uint8_t>(n), 0, 0, 0});
            expected.insert(expected.end(), p.data.begin(), p.data.end());
        }
        ASSERT_EQ(bytes.size(), expected.size());
        // Stops at the first mismatch, so a failure names one offset instead of flooding the log.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], expected[i]) << "first difference at byte " << i;
        }
    }
}

TEST(PiplTest, ParsesBackToTenPropertiesInOrder) {
    const Bytes bytes = BuildPipl({"Wavelet Sharpen...", 0x51});
    const auto parsed = ParsePipl(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->format, 1);
    EXPECT_EQ(parsed->version, 0u);
    const std::vector<std::string> keys{"kind", "name", "catg", "vers", "8664",
                                        "mode", "enbl", "ms32", "flly", "fici"};
    ASSERT_EQ(parsed->properties.size(), keys.size());
    // Starts at the 10-byte header. Each property adds 16 bytes of vendor, key, ID and length,
    // plus its data.
    std::size_t total = 10;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const PiplProperty& p = parsed->properties[i];
        EXPECT_EQ(p.vendor, "8BIM");
        EXPECT_EQ(p.key, keys[i]);
        EXPECT_EQ(p.id, 0u);
        total += 16 + p.data.size();
    }
    EXPECT_EQ(total, bytes.size());  // each length field leads exactly to the next property
    EXPECT_EQ(FourCharCode(parsed->properties[0].data.data()), "8BFM");
    EXPECT_EQ(PascalString(parsed->properties[1].data), "Wavelet Sharpen...");
    EXPECT_EQ(PascalString(parsed->properties[2].data), "Corvex (64-bit)");
    EXPECT_EQ(CString(parsed->properties[4].data), "PluginMain");
}

// Strings take the next multiple of four strictly beyond their content.
TEST(PiplTest, NamePaddingAlwaysLeavesAZeroByte) {
    const struct {
        std::size_t text_length;
        std::size_t data_length;
    } cases[] = {{0, 4}, {1, 4}, {2, 4}, {3, 8}, {6, 8}, {7, 12}, {11, 16}, {254, 256}, {255, 260}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text_length);
        const Bytes bytes = BuildPipl({std::string(c.text_length, 'x'), 0xD1});
        const auto parsed = ParsePipl(bytes.data(), bytes.size());
        ASSERT_TRUE(parsed.has_value());
        const Bytes& name = parsed->properties[1].data;
        ASSERT_EQ(name.size(), c.data_length);
        EXPECT_EQ(name[0], c.text_length);
        for (std::size_t i = 1 + c.text_length; i < name.size(); ++i) EXPECT_EQ(name[i], 0);
        EXPECT_EQ(PascalString(name), std::string(c.text_length, 'x'));
    }
}

TEST(PiplTest, NameTooLongForItsLengthByteIsRefused) {
    // 256 does not fit the single length byte, while 255 in the previous test still builds.
    EXPECT_THROW(BuildPipl({std::string(256, 'x'), 0xD1}), std::invalid_argument);
}

TEST(PiplTest, TruncatedOrCorruptListIsRejectedNotOverread) {
    const Bytes bytes = BuildPipl({"Denoise...", 0xD1});
    // Every proper prefix must fail, including the empty one, so no read may run past the size
    // given.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(ParsePipl(bytes.data(), n).has_value()) << "prefix of " << n << " bytes";
    }
    Bytes huge_length = bytes;
    // Offset 10 skips the header, and 12 more skip vendor, key and ID to reach the length field.
    // Index 3 is that field's top byte, since the length is stored low byte first.
    huge_length[10 + 12 + 3] = 0xFF;  // first property's length near 4 GiB
    EXPECT_FALSE(ParsePipl(huge_length.data(), huge_length.size()).has_value());
    EXPECT_FALSE(ParsePipl(nullptr, 0).has_value());
}

TEST(PiplTest, StringReadersStayInsideTheData) {
    EXPECT_EQ(PascalString({}), "");
    // The reader takes the data there is instead of the 200 bytes the length byte claims.
    EXPECT_EQ(PascalString({200, 'a', 'b'}), "ab");  // length byte beyond the data
    EXPECT_EQ(CString({'a', 'b'}), "ab");            // no terminator
}

}  // namespace
}  // namespace corvex::host
