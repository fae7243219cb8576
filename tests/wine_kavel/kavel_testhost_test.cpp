// kavel.8bf as a host runs it: testhost.exe loads the DLL under Wine and drives its dialog
// by widget name. Two sliders, "Suppress halos" and a moved preview section followed by OK
// must leave exactly the pixels the command-line tool gives for the same settings; Cancel
// must leave the host's image alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/wine_support/wine_session.h"

namespace corvex::wine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Larger than the preview, so that dragging moves its section.
constexpr int kWidth = 620;
constexpr int kHeight = 540;

struct Mode {
    const char* name;
    int channels;
    int bytes;
};
constexpr Mode kRgb8{"rgb8", 3, 1}, kGray16{"gray16", 1, 2};

// File values (0..255 or 0..65535) of a picture with edges and noise.
std::vector<unsigned> FileSamples(const Mode& mode) {
    std::mt19937 rng(11);
    const unsigned full = mode.bytes == 1 ? 255 : 65535;
    std::vector<unsigned> samples(std::size_t(kWidth) * kHeight * mode.channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t pixel = i / mode.channels;
        const int x = int(pixel % kWidth), y = int(pixel / kWidth);
        const double base = 0.05 + 0.7 * x / kWidth + ((x / 9 + y / 7) % 2 ? 0.08 : 0.0) +
                            0.05 * (i % mode.channels);
        samples[i] = unsigned(base * full) + rng() % (full / 20);
    }
    return samples;
}

// The tool's scale between 16-bit files (0..65535) and the host (0..32768).
std::uint32_t FileToHost16(std::uint32_t f) {
    return std::uint32_t((std::uint64_t{f} * 65536u + 65535u) / 131070u);
}

Bytes HostBuffer(const Mode& mode, const std::vector<unsigned>& samples) {
    Bytes out;
    for (unsigned v : samples) {
        if (mode.bytes == 1) {
            out.push_back(std::uint8_t(v));
        } else {
            const std::uint32_t h = FileToHost16(v);
            out.push_back(std::uint8_t(h));
            out.push_back(std::uint8_t(h >> 8));
        }
    }
    return out;
}

void WritePnm(const fs::path& path, const Mode& mode, const std::vector<unsigned>& samples) {
    std::ofstream file(path, std::ios::binary);
    file << (mode.channels == 3 ? "P6" : "P5") << "\n"
         << kWidth << " " << kHeight << "\n"
         << (mode.bytes == 1 ? 255 : 65535) << "\n";
    for (unsigned v : samples) {
        if (mode.bytes == 2) file.put(char(v >> 8));
        file.put(char(v & 0xFF));
    }
}

// Samples of a binary PGM/PPM written by the tool (header of four words, no comments).
std::vector<unsigned> ReadPnm(const fs::path& path, const Mode& mode) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    file.get();
    std::vector<unsigned> samples(std::size_t(kWidth) * kHeight * mode.channels);
    if (width != kWidth || height != kHeight) return {};
    for (unsigned& v : samples) {
        v = std::uint8_t(file.get());
        if (mode.bytes == 2) v = (v << 8) | std::uint8_t(file.get());
    }
    return file ? samples : std::vector<unsigned>{};
}

// The host's 16-bit output mapped back to the file scale, as the tool writes it.
std::vector<unsigned> HostToFile(const Mode& mode, const Bytes& host) {
    std::vector<unsigned> samples;
    for (std::size_t i = 0; i < host.size(); i += mode.bytes) {
        if (mode.bytes == 1) {
            samples.push_back(host[i]);
        } else {
            // h * 65535 / 32768 rounded to nearest, halves to even.
            const std::uint32_t product = std::uint32_t(host[i] | host[i + 1] << 8) * 65535u;
            std::uint32_t quotient = product >> 15;
            const std::uint32_t remainder = product & 32767u;
            if (remainder > 16384u || (remainder == 16384u && (quotient & 1u) != 0)) ++quotient;
            samples.push_back(std::min<std::uint32_t>(quotient, 65535u));
        }
    }
    return samples;
}

class KavelTesthostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!WineSession::SkipReason().empty()) GTEST_SKIP() << WineSession::SkipReason();
        plugin_ = WineSession::Win64Dir() / "plugins/kavel/kavel.8bf";
        if (!fs::exists(plugin_)) GTEST_SKIP() << plugin_ << " was not built";
    }

    struct HostRun {
        ProgramRun process;
        std::map<std::string, std::string> report;
        std::string report_text;  // the whole report, to show with a failure
        Bytes output;
    };

    HostRun Run(const Mode& mode, const Bytes& input, const std::string& script,
                const std::vector<std::string>& extra = {}, int width = kWidth,
                int height = kHeight) {
        const fs::path dir = WineSession::WorkDir();
        const std::string id = "kavel-" + std::to_string(++runs_);
        const fs::path in = dir / (id + ".in"), out = dir / (id + ".out"),
                       report = dir / (id + ".report"), script_file = dir / (id + ".script");
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
        std::ofstream(script_file) << script;
        std::vector<std::string> command{
            WineSession::WindowsPath(WineSession::Win64Dir() / "tools/testhost/testhost.exe"),
            "--plugin",
            WineSession::WindowsPath(plugin_),
            "--mode",
            mode.name,
            "--width",
            std::to_string(width),
            "--height",
            std::to_string(height),
            "--rows",
            "padded",
            "--input",
            WineSession::WindowsPath(in),
            "--output",
            WineSession::WindowsPath(out),
            "--report",
            WineSession::WindowsPath(report),
            "--script",
            "@" + WineSession::WindowsPath(script_file),
            "--timeout",
            "120"};
        command.insert(command.end(), extra.begin(), extra.end());
        HostRun run;
        run.process = WineSession::Wine(command, {.timeout = std::chrono::seconds(180)});
        std::ifstream report_file(report);
        for (std::string line; std::getline(report_file, line);) {
            run.report_text += line + "\n";
            const std::size_t space = line.find(' ');
            if (space != std::string::npos)
                run.report[line.substr(0, space)] = line.substr(space + 1);
        }
        std::ifstream output_file(out, std::ios::binary);
        run.output.assign(std::istreambuf_iterator<char>(output_file), {});
        EXPECT_FALSE(run.process.timed_out) << "testhost hung:\n" << run.process.output;
        EXPECT_EQ(run.process.exit_code, 0) << run.process.output;
        return run;
    }

    fs::path plugin_;
    int runs_ = 0;
};

TEST_F(KavelTesthostTest, DescriptorNamesTheFilter) {
    HostRun run = Run(kRgb8, Bytes(std::size_t(kWidth) * kHeight * 3),
                      "wait-visible frmAbout\nclick btnOK\n", {"--about"});
    EXPECT_EQ(run.report.at("run1.pipl.name"), "Wavelet Sharpen...");
    EXPECT_EQ(run.report.at("run1.pipl.catg"), "Corvex (64-bit)");
}

// On 8-bit RGB and 16-bit grey: wait for the first preview, move two sliders (each
// recombines the preview), toggle "Suppress halos" (its state then is read back: the run
// before may have stored it), drag the section (which pre-calculates again), press OK. The
// host's output equals the tool's result with the same settings.
TEST_F(KavelTesthostTest, SlidersSuppressHalosDragThenOkMatchTheTool) {
    const std::string idle =
        "pause 300\n"
        "wait-enabled btnOK 60000\n"
        "wait-hidden frmStatus 60000\n";
    const std::string script = "wait-visible frmPSKavel 30000\n" + idle +
                               "track trkVerySmallDetail 40\n"
                               "wait-text edtVerySmallDetail 40\n"
                               "track trkSmallDetail 30\n"
                               "wait-text edtSmallDetail 30\n" +
                               idle + "click chkSuppressHalos\n" + idle +
                               "read chkSuppressHalos\n"
                               "drag imgPreview 300 300 180 220\n" + idle + "click btnOK\n";
    for (const Mode& mode : {kRgb8, kGray16}) {
        SCOPED_TRACE(mode.name);
        const std::vector<unsigned> samples = FileSamples(mode);
        const fs::path in_pnm = WineSession::WorkDir() / (std::string(mode.name) + ".pnm");
        WritePnm(in_pnm, mode, samples);
        HostRun run = Run(mode, HostBuffer(mode, samples), script);
        EXPECT_EQ(run.report["run1.selector.start"], "0") << run.process.output;
        EXPECT_EQ(run.report["run1.script"], "ok") << run.report_text << run.process.output;

        const std::string halos = run.report["read"];
        ASSERT_NE(halos.find("kind=check"), std::string::npos) << run.report_text;
        const bool suppress_halos = halos.find(" value=1") != std::string::npos;
        const fs::path out_pnm = WineSession::WorkDir() / "tool-result.pnm";
        fs::remove(out_pnm);
        const std::string command = std::string("'") + CORVEX_CLI +
                                    "' wavelet-sharpen --quiet --very-small 40 --small 30 " +
                                    (suppress_halos ? "--suppress-halos " : "") + "'" +
                                    in_pnm.string() + "' '" + out_pnm.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<unsigned> expected = ReadPnm(out_pnm, mode);
        ASSERT_FALSE(expected.empty());
        const std::vector<unsigned> actual = HostToFile(mode, run.output);
        ASSERT_EQ(actual.size(), expected.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < actual.size(); ++i) differing += actual[i] != expected[i];
        EXPECT_EQ(differing, 0u);
        EXPECT_NE(actual, samples);  // the filter did something
    }
}

// Cancel after a slider change: the host hears "user cancelled" and its output buffer stays
// as it was.
TEST_F(KavelTesthostTest, CancelLeavesTheImage) {
    const std::vector<unsigned> samples = FileSamples(kRgb8);
    const Bytes input = HostBuffer(kRgb8, samples);
    HostRun run = Run(kRgb8, input,
                      "wait-visible frmPSKavel 30000\n"
                      "wait-enabled btnOK 60000\n"
                      "wait-hidden frmStatus 60000\n"
                      "track trkMediumDetail 80\n"
                      "pause 300\n"
                      "click btnCancel\n");
    EXPECT_EQ(run.report["run1.selector.start"], "-128") << run.process.output;
    EXPECT_EQ(run.report["run1.script"], "ok") << run.process.output;
    EXPECT_TRUE(run.output == input);
}

}  // namespace
}  // namespace corvex::wine
