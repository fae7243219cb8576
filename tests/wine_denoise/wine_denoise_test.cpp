// Denoise.8bf as a host loads it: testhost.exe opens the dialog on a host image, a script
// sets the thresholds, moves the preview section, runs a preview and presses OK; the host's
// output must equal what the command-line tool writes for the same pixels and settings.
// Cancel during a job leaves the image as it was and returns the user-cancel result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine_support/wine_session.h"

namespace corvex::wine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kHostMax16 = 32768;  // full scale of the host's 16-bit samples

// A host image as testhost reads it: rows tightly packed, planes interleaved, 16-bit
// samples little-endian on the host's 0..32768 scale.
struct HostPicture {
    int width = 0;
    int height = 0;
    int channels = 3;
    int bits = 8;
    std::vector<int> samples;  // host values, row by row

    const char* Mode() const {
        if (channels == 3) return bits == 8 ? "rgb8" : "rgb16";
        return bits == 8 ? "gray8" : "gray16";
    }
    int Max() const { return bits == 8 ? 255 : kHostMax16; }

    Bytes Raw() const {
        Bytes raw;
        raw.reserve(samples.size() * (bits / 8));
        for (int v : samples) {
            raw.push_back(std::uint8_t(v));
            if (bits == 16) raw.push_back(std::uint8_t(v >> 8));
        }
        return raw;
    }
    static std::vector<int> FromRaw(const Bytes& raw, int bits) {
        std::vector<int> values;
        for (std::size_t i = 0; i + (bits / 8) <= raw.size(); i += bits / 8)
            values.push_back(bits == 8 ? raw[i] : raw[i] | raw[i + 1] << 8);
        return values;
    }
};

// Soft shapes and edges under Gaussian noise, so the thresholds have work to do.
HostPicture NoisyPicture(int width, int height, int channels, int bits, unsigned seed) {
    HostPicture p{width, height, channels, bits, {}};
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.06);
    p.samples.reserve(std::size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const double base = 0.5 + 0.3 * std::sin((x + 40 * c) / 37.0) * std::cos(y / 53.0) +
                                    ((x / 64 + y / 64) % 2 ? 0.1 : -0.1);
                const double v = std::min(1.0, std::max(0.0, base + noise(rng)));
                p.samples.push_back(int(std::lround(v * p.Max())));
            }
    return p;
}

// The same pixels as a PPM/PGM for the command-line tool: 16-bit host values h become
// file values round(h * 65535 / 32768), which the tool maps back exactly.
void WritePnm(const HostPicture& p, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << (p.channels == 3 ? "P6" : "P5") << "\n"
        << p.width << " " << p.height << "\n"
        << (p.bits == 8 ? 255 : 65535) << "\n";
    for (int v : p.samples) {
        if (p.bits == 8) {
            out.put(char(v));
        } else {
            const long f = std::min(65535L, std::lround(v * 65535.0 / kHostMax16));
            out.put(char(f >> 8)).put(char(f & 0xFF));
        }
    }
}

// The tool's PPM/PGM output back on the host's scale.
std::vector<int> ReadPnm(const fs::path& path, int bits) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<int> values;
    for (long i = 0; i < long(width) * height * channels && in; ++i) {
        if (bits == 8) {
            values.push_back(std::uint8_t(in.get()));
        } else {
            const int hi = in.get(), lo = in.get();
            values.push_back(int(std::lround(((hi << 8) | lo) * double(kHostMax16) / 65535.0)));
        }
    }
    return values;
}

std::map<std::string, std::string> Report(const std::string& output) {
    std::map<std::string, std::string> report;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) report[line.substr(0, space)] = line.substr(space + 1);
    }
    return report;
}

class DenoisePluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!WineSession::SkipReason().empty()) GTEST_SKIP() << WineSession::SkipReason();
        testhost_ = WineSession::Win64Dir() / "tools/testhost/testhost.exe";
        plugin_ = WineSession::Win64Dir() / "plugins/Denoise/Denoise.8bf";
        if (!fs::exists(testhost_) || !fs::exists(plugin_))
            GTEST_SKIP() << "testhost.exe or Denoise.8bf not built in "
                         << WineSession::Win64Dir();
    }

    struct HostRun {
        ProgramRun program;
        std::map<std::string, std::string> report;
        std::vector<int> output;
    };

    // Runs the plug-in on `picture` with the dialog driven by `script`.
    HostRun Run(const HostPicture& picture, const std::string& name, const std::string& script) {
        const fs::path dir = WineSession::WorkDir();
        const fs::path in = dir / (name + ".in"), out = dir / (name + ".out"),
                       script_file = dir / (name + ".script");
        const Bytes raw = picture.Raw();
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
        std::ofstream(script_file) << script;
        HostRun run;
        run.program = WineSession::Wine(
            {WineSession::WindowsPath(testhost_), "--plugin", WineSession::WindowsPath(plugin_),
             "--mode", picture.Mode(), "--width", std::to_string(picture.width), "--height",
             std::to_string(picture.height), "--input", WineSession::WindowsPath(in), "--output",
             WineSession::WindowsPath(out), "--timeout", "150", "--script",
             "@" + WineSession::WindowsPath(script_file)},
            {.timeout = std::chrono::seconds(200),
             .shots_dir = CORVEX_SHOTS_DIR,
             .shot_prefix = name + "-"});
        EXPECT_FALSE(run.program.timed_out) << run.program.output;
        EXPECT_EQ(run.program.exit_code, 0) << run.program.output;
        EXPECT_EQ(run.program.output.find("fail:"), std::string::npos) << run.program.output;
        run.report = Report(run.program.output);
        std::ifstream output_file(out, std::ios::binary);
        run.output = HostPicture::FromRaw(Bytes(std::istreambuf_iterator<char>(output_file), {}),
                                          picture.bits);
        return run;
    }

    // What `corvex denoise` writes for the same pixels and thresholds.
    std::vector<int> ToolResult(const HostPicture& picture, const std::string& name,
                                const std::string& luminance, const std::string& chrominance) {
        const fs::path dir = WineSession::WorkDir();
        const std::string ext = picture.channels == 3 ? ".ppm" : ".pgm";
        const fs::path in = dir / (name + "-tool-in" + ext), out = dir / (name + "-tool-out" + ext);
        WritePnm(picture, in);
        const std::string command =
            std::string("'") + CORVEX_TOOL + "' denoise --quiet --luminance " + luminance +
            " --chrominance " + chrominance + " '" + in.string() + "' '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadPnm(out, picture.bits);
    }

    // The settings file the plug-ins share, inside the prefix.
    static std::string SettingsText() {
        const fs::path users = WineSession::PrefixDir() / "drive_c/users";
        std::error_code ec;
        for (const auto& user : fs::directory_iterator(users, ec)) {
            std::ifstream file(user.path() / "AppData/Roaming/Corvex/CorvexPlugins.ini");
            if (file) return std::string(std::istreambuf_iterator<char>(file), {});
        }
        return {};
    }

    fs::path testhost_;
    fs::path plugin_;
};

// The whole path on each kind of image: thresholds typed (one above the slider's range),
// the preview dragged and run, OK pressed; the host's output equals the tool's.
TEST_F(DenoisePluginTest, OkWritesWhatTheCommandLineToolWrites) {
    struct Case {
        const char* name;
        HostPicture picture;
        const char* luminance;
        const char* chrominance;
        bool drag;
        int saved_luminance;
    };
    const Case cases[] = {
        {"rgb8", NoisyPicture(640, 480, 3, 8, 1), "25", "60", false, 25},
        {"gray16", NoisyPicture(300, 200, 1, 16, 2), "150", "40", false, 100},
        {"rgb8-large", NoisyPicture(2000, 1500, 3, 8, 3), "40", "40", true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = std::string(R"(wait-visible frmDCTDenoise 30000
wait-visible frmPreview
type edtSigma )") + c.luminance +
                             R"(
enter edtSigma
type edtChromaSigma )" + c.chrominance +
                             R"(
enter edtChromaSigma
wait-text edtSigma )" + c.luminance +
                             "\n";
        if (c.drag)
            script += "drag imgPreview 400 400 100 150\npause 300\nmark dragged\npause 1000\n";
        script += R"(click btnPreview
wait-enabled btnOK 60000
wait-hidden frmStatus 10000
pause 300
mark previewed
pause 1000
read trkLumaSigma
click btnOK
)";
        const HostRun run = Run(c.picture, std::string("ok-") + c.name, script);
        EXPECT_EQ(run.report.at("run1.selector.start"), "0") << run.program.output;
        // The slider stops at 100 while the job uses the typed value.
        EXPECT_NE(run.program.output.find("read trkLumaSigma kind=track"), std::string::npos);
        EXPECT_NE(run.program.output.find(" value=" + std::to_string(c.saved_luminance) + " "),
                  std::string::npos)
            << run.program.output;
        const std::vector<int> expected = ToolResult(c.picture, c.name, c.luminance, c.chrominance);
        ASSERT_EQ(run.output.size(), c.picture.samples.size());
        ASSERT_EQ(expected.size(), c.picture.samples.size());
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (run.output[i] != expected[i] && differing++ == 0) first = i;
        EXPECT_EQ(differing, 0u) << "first at sample " << first << ": " << run.output[first]
                                 << " instead of " << expected[first];
        EXPECT_NE(run.output, c.picture.samples);  // the thresholds changed something
        EXPECT_NE(SettingsText().find("LumSigma=" + std::to_string(c.saved_luminance)),
                  std::string::npos)
            << SettingsText();
    }
}

// Cancel while a preview or the whole-image job runs: the job stops, the host gets the
// user-cancel result and its image back unchanged.
TEST_F(DenoisePluginTest, CancelDuringAJobLeavesTheImageAndReturnsUserCancel) {
    const HostPicture picture = NoisyPicture(2000, 1500, 3, 16, 4);
    for (const char* start : {"btnPreview", "btnOK"}) {
        SCOPED_TRACE(start);
        const HostRun run = Run(picture, std::string("cancel-") + start,
                                std::string("wait-visible frmDCTDenoise 30000\nclick ") + start +
                                    "\nwait-visible frmStatus\nmark running\nclick btnCancel\n");
        EXPECT_EQ(run.report.at("run1.selector.start"), "-128") << run.program.output;
        EXPECT_EQ(run.report.at("run1.unloaded"), "1") << run.program.output;
        EXPECT_TRUE(run.output == picture.samples);
    }
}

}  // namespace
}  // namespace corvex::wine
