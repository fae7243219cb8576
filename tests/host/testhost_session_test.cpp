// The host side of testhost, run natively against the shared entry point: it must hand out
// the buffers a real host would and notice a plug-in that strays outside them.
#include "tools/testhost/host_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "host/plugin_entry.h"
#include "tests/host/fake_dialog.h"

namespace corvex::testhost {
namespace {

using host::test_support::g_fake_dialog;

void Entry(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result) {
    host::RunPluginMain(selector, record, data, result, {});
}

// Inverts 8-bit samples row by row with the given output stride.
int Invert(const host::HostImage& image, std::int32_t out_stride) {
    const int row = image.PS_Width * image.BPP / 8;
    for (int y = 0; y < image.PS_Height; ++y) {
        const auto* in = static_cast<const std::uint8_t*>(image.inData) + y * image.Stride;
        auto* out = static_cast<std::uint8_t*>(image.outData) + y * out_stride;
        for (int i = 0; i < row; ++i) out[i] = std::uint8_t(255 - in[i]);
    }
    return host::kModalResultOk;
}

std::map<std::string, std::string> RunAndReport(const Options& options,
                                                std::vector<std::uint8_t>& result) {
    std::FILE* file = std::tmpfile();
    Report report(file);
    HostSession session(options, MakePattern(options));
    session.RunFilter(&Entry, report);
    result = session.Result();
    std::map<std::string, std::string> lines;
    std::rewind(file);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        const auto space = line.find(' ');
        lines[line.substr(0, space)] = line.substr(space + 1);
    }
    std::fclose(file);
    return lines;
}

TEST(TesthostSessionTest, HandsOutTheSelectionAndTakesBackTheOutput) {
    g_fake_dialog = {};
    g_fake_dialog.behaviour = [](const host::HostImage& image) {
        return Invert(image, image.OutStride);
    };
    Options options;
    options.image_mode = host::kModeRGBColor;
    options.width = 9;
    options.height = 6;
    options.filter_rect = host::Rect16{1, 2, 5, 7};
    options.rows = RowLayout::kPadded;
    std::vector<std::uint8_t> result;
    const auto report = RunAndReport(options, result);

    EXPECT_EQ(report.at("selector.start"), "0");
    EXPECT_EQ(report.at("output.buffers_intact"), "1");
    EXPECT_EQ(report.at("continue.calls"), "1");
    EXPECT_EQ(report.at("after_continue.inRect"), "0,0,0,0");
    EXPECT_EQ(report.at("record.stray_bytes"), "0");
    ASSERT_TRUE(g_fake_dialog.image.has_value());
    EXPECT_NE(g_fake_dialog.image->Stride, g_fake_dialog.image->OutStride);

    const auto input = MakePattern(options);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 27; ++x) {
            const bool inside = y >= 1 && y < 5 && x >= 6 && x < 21;
            const std::size_t at = std::size_t(y) * 27 + x;
            EXPECT_EQ(result[at], inside ? 255 - input[at] : input[at]) << x << "," << y;
        }
    }
}

// A dialog that addresses the output with the input stride runs over the row padding (or
// short of it); the padded layout with different strides exists to catch exactly that.
TEST(TesthostSessionTest, NoticesAPlugInThatIgnoresTheOutputStride) {
    g_fake_dialog = {};
    g_fake_dialog.behaviour = [](const host::HostImage& image) {
        return Invert(image, image.Stride);
    };
    Options options;
    options.image_mode = host::kModeGrayScale;
    options.width = 7;
    options.height = 4;
    options.rows = RowLayout::kPadded;
    std::vector<std::uint8_t> result;
    const auto report = RunAndReport(options, result);
    EXPECT_EQ(report.at("selector.start"), "0");
    EXPECT_EQ(report.at("output.buffers_intact"), "0");
}

}  // namespace
}  // namespace corvex::testhost
