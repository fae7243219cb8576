// The whole host path under Wine: testhost.exe loads the test plug-in (whose dialog inverts the
// image) and the reports and output files show what a host would see.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

// A pixel layout: name is the value passed to --mode, channels is the number of samples per pixel,
// and bytes_per_sample is 1 or 2.
struct Mode {
    const char* name;
    int channels;
    int bytes_per_sample;
};
// The four modes that the inversion tests expect the plug-in to accept.
constexpr Mode kGray8{"gray8", 1, 1}, kGray16{"gray16", 1, 2}, kRgb8{"rgb8", 3, 1},
    kRgb16{"rgb16", 3, 2};

// One testhost run: its report as key -> value, and the image after the run.
struct HostRun {
    // The Wine result: the timeout flag, the exit code and the process output shown when a check
    // fails.
    ProgramRun process;
    std::map<std::string, std::string> report;
    Bytes output;

    // Missing keys return "<missing>" instead of inserting or throwing, so a failed lookup shows
    // in the assertion message; the static lives as long as the program, so the reference stays
    // valid.
    const std::string& operator[](const std::string& key) const {
        static const std::string kMissing = "<missing>";
        auto it = report.find(key);
        return it != report.end() ? it->second : kMissing;
    }
};

// Images are seeded, so a failing case repeats with the same image; 16-bit samples are stored low
// byte first.
Bytes RandomImage(const Mode& mode, int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    const std::size_t samples = std::size_t(width) * height * mode.channels;
    Bytes image(samples * mode.bytes_per_sample);
    for (std::size_t i = 0; i < samples; ++i) {
        if (mode.bytes_per_sample == 1) {
            image[i] = std::uint8_t(rng() % 256);
        } else {
            // rng() % 32769 gives 0 to 32768 inclusive, so 32768 - v in Inverted never goes
            // negative.
            const std::uint32_t v = rng() % 32769;  // the host's 16-bit range
            image[2 * i] = std::uint8_t(v);
            image[2 * i + 1] = std::uint8_t(v >> 8);
        }
    }
    return image;
}

// What the test plug-in writes: 255 - v, or 32768 - v for 16-bit samples, inside `rect`
// (top, left, bottom, right) only.
Bytes Inverted(const Bytes& image, const Mode& mode, int width, std::array<int, 4> rect) {
    Bytes out = image;
    // row is the number of bytes per image row with no padding, e.g. rgb16 at width 9 gives 9 * 3
    // * 2 = 54.
    const std::size_t row = std::size_t(width) * mode.channels * mode.bytes_per_sample;
    for (int y = rect[0]; y < rect[2]; ++y) {
        // x counts samples, not pixels: for rgb8 with left 2 and right 7 it runs over samples 6 to
        // 20.
        for (int x = rect[1] * mode.channels; x < rect[3] * mode.channels; ++x) {
            if (mode.bytes_per_sample == 1) {
                out[y * row + x] = std::uint8_t(255 - image[y * row + x]);
            } else {
                // Each sample takes two bytes, so sample x of row y starts at y * row + 2 * x.
                const std::size_t at = y * row + 2 * std::size_t(x);
                const std::uint32_t v = 32768 - (image[at] | image[at + 1] << 8);
                out[at] = std::uint8_t(v);
                out[at + 1] = std::uint8_t(v >> 8);
            }
        }
    }
    return out;
}

// Each test gets its own fixture, so plugin_ and runs_ start afresh; Run both launches testhost
// and reads back its report and output file.
class TesthostTest : public ::testing::Test {
protected:
    // The whole suite skips when WineSession gives a reason, but a plug-in that was not built
    // fails the test rather than skipping it.
    void SetUp() override {
        if (!WineSession::SkipReason().empty()) {
            GTEST_SKIP() << WineSession::SkipReason();
        }
        plugin_ = WineSession::Win64Dir() / "tools/testplugin/testplugin.8bf";
        ASSERT_TRUE(fs::exists(plugin_)) << plugin_ << " was not built";
    }

    // Runs testhost on the test plug-in with `input` as the image and `args` added.
    HostRun Run(const Bytes& input, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}) {
        const fs::path dir = WineSession::WorkDir();
        // runs_ plus the test name keeps files distinct between tests and between runs within one
        // test, since runs_ restarts at 0 in each fixture.
        const std::string id = std::to_string(++runs_) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path in = dir / (id + ".in"), out = dir / (id + ".out"),
                       report = dir / (id + ".report");
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
        // testhost gets Windows paths for the plug-in and the three files and a 90 second timeout,
        // then the test's own arguments, which come last.
        std::vector<std::string> command{
            WineSession::WindowsPath(WineSession::Win64Dir() /
                                         "tools/testhost/testhost.exe"),
            "--plugin", WineSession::WindowsPath(plugin_),
            "--input", WineSession::WindowsPath(in),
            "--output", WineSession::WindowsPath(out),
            "--report", WineSession::WindowsPath(report),
            "--timeout", "90"};
        command.insert(command.end(), args.begin(), args.end());

        HostRun run;
        run.process = WineSession::Wine(command, {.env = env});
        std::ifstream report_file(report);
        // Each report line is a key, one space, then a value that may itself hold spaces; lines
        // without a space are dropped, and a repeated key keeps its last value.
        for (std::string line; std::getline(report_file, line);) {
            const std::size_t space = line.find(' ');
            if (space != std::string::npos) run.report[line.substr(0, space)] = line.substr(space + 1);
        }
        // If testhost wrote no output file, the stream fails and output stays empty, so image
        // comparisons then fail rather than crash.
        std::ifstream output_file(out, std::ios::binary);
        run.output.assign(std::istreambuf_iterator<char>(output_file), {});
        // Both checks run for every case, refusals included, so testhost must exit 0 even when the
        // plug-in reports an error.
        EXPECT_FALSE(run.process.timed_out) << "testhost hung";
        EXPECT_EQ(run.process.exit_code, 0) << run.process.output;
        return run;
    }

    fs::path plugin_;
    int runs_ = 0;
};

TEST_F(TesthostTest, DescriptorAndVersionAreReadFromTheDll) {
    // A 3 by 2 gray8 image is enough here; --about sends the About selector, and the other keys
    // check the resource data read from the DLL against fixed strings.
    const HostRun run = Run(RandomImage(kGray8, 3, 2, 1), {"--mode", "gray8", "--width", "3",
                                                          "--height", "2", "--about"});
    EXPECT_EQ(run["run1.pipl.found"], "1");
    EXPECT_EQ(run["run1.pipl.count"], "10");
    EXPECT_EQ(run["run1.pipl.keys"], "kind,name,catg,vers,8664,mode,enbl,ms32,flly,fici");
    EXPECT_EQ(run["run1.pipl.lengths"], "4,24,20,4,12,4,72,8,4,28");
    EXPECT_EQ(run["run1.pipl.kind"], "8BFM");
    EXPECT_EQ(run["run1.pipl.name"], "Corvex Test Invert...");
    EXPECT_EQ(run["run1.pipl.catg"], "Corvex (64-bit)");
    EXPECT_EQ(run["run1.pipl.8664"], "PluginMain");
    EXPECT_EQ(run["run1.pipl.vers"], "00000400");
    EXPECT_EQ(run["run1.pipl.mode"], "d1000000");
    EXPECT_EQ(run["run1.pipl.enbl"],
              "in (PSHOP_ImageMode, RGBMode, RGB48Mode, GrayScaleMode, Gray16Mode)");
    EXPECT_EQ(run["run1.pipl.ms32"], "80841e0080841e00");
    EXPECT_EQ(run["run1.pipl.flly"], "80000000");
    EXPECT_EQ(run["run1.pipl.fici"], "01010000010100000101000001010000010100000101000001010000");
    EXPECT_EQ(run["run1.pipl.size"], "350");
    EXPECT_EQ(run["run1.version.ProductName"], "Corvex");
    EXPECT_EQ(run["run1.version.FileDescription"], "Corvex Test Invert...");
    EXPECT_EQ(run["run1.version.FileVersion"], "5.5.0.0");
    // The About selector reaches the plug-in's About box (a message box here).
    EXPECT_EQ(run["run1.selector.about"], "0");
    EXPECT_EQ(run["run1.message.count"], "1");
    EXPECT_EQ(run["run1.message.1"], "Error|Corvex test plug-in");
}

// Every mode with tight rows (odd widths, so rows are not 4-byte aligned), padded rows with
// outRowBytes different from inRowBytes, and padded rows whose outRowBytes the host leaves 0.
TEST_F(TesthostTest, EveryModeAndRowLayoutGetsTheWholeImageInverted) {
    // The odd width 7 keeps rows off 4-byte boundaries in the tight layout, and each of the 12
    // combinations gets a fresh seed so the images differ.
    const int width = 7, height = 5;
    unsigned seed = 10;
    for (const Mode& mode : {kGray8, kGray16, kRgb8, kRgb16}) {
        for (const char* rows : {"tight", "padded", "padded-no-out"}) {
            SCOPED_TRACE(std::string(mode.name) + " " + rows);
            const Bytes input = RandomImage(mode, width, height, ++seed);
            const HostRun run = Run(input, {"--mode", mode.name, "--width", "7", "--height", "5",
                                            "--rows", rows});
            EXPECT_EQ(run["run1.selector.parameters"], "0");
            EXPECT_EQ(run["run1.selector.prepare"], "0");
            // maxSpace counts samples over the whole image without bytes per sample, e.g. 7 * 5 *
            // 3 = 105 for rgb8 and rgb16 alike.
            EXPECT_EQ(run["run1.prepare.maxSpace"], std::to_string(width * height * mode.channels));
            EXPECT_EQ(run["run1.selector.start"], "0");
            EXPECT_EQ(run["run1.advanceState.calls"], "1");
            EXPECT_EQ(run["run1.after_start.inRect"], "0,0,5,7");
            EXPECT_EQ(run["run1.after_start.maskRect"], "0,0,5,7");
            EXPECT_EQ(run["run1.after_start.planes"],
                      mode.channels == 3 ? "0,2,0,2" : "0,0,0,0");
            EXPECT_EQ(run["run1.output.buffers_intact"], "1");
            EXPECT_EQ(run["run1.continue.calls"], "1");
            // After the continue call, all three rectangles are expected to be empty.
            EXPECT_EQ(run["run1.after_continue.inRect"], "0,0,0,0");
            EXPECT_EQ(run["run1.after_continue.outRect"], "0,0,0,0");
            EXPECT_EQ(run["run1.after_continue.maskRect"], "0,0,0,0");
            EXPECT_EQ(run["run1.selector.finish"], "0");
            EXPECT_EQ(run["run1.record.stray_bytes"], "0");
            EXPECT_EQ(run["run1.message.count"], "0");
            EXPECT_EQ(run.output, Inverted(input, mode, width, {0, 0, height, width}));
        }
    }
}

TEST_F(TesthostTest, OnlyTheSelectionIsFiltered) {
    // --rect is given as top,left,bottom,right, the same order Inverted takes, and after start the
    // plug-in's inRect echoes it.
    const Bytes input = RandomImage(kRgb16, 9, 6, 3);
    const HostRun run = Run(input, {"--mode", "rgb16", "--width", "9", "--height", "6", "--rect",
                                    "1,2,5,7", "--rows", "padded"});
    EXPECT_EQ(run["run1.selector.start"], "0");
    EXPECT_EQ(run["run1.prepare.maxSpace"], "162");  // whole image, not the selection
    EXPECT_EQ(run["run1.after_start.inRect"], "1,2,5,7");
    EXPECT_EQ(run.output, Inverted(input, kRgb16, 9, {1, 2, 5, 7}));
}

TEST_F(TesthostTest, RefusalsLeaveTheImageUntouched) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* start_result;
        const char* advance_calls;
    } cases[] = {
        {"bitmap", {"--mode", "0"}, "-30101", "0"},
        {"indexed", {"--mode", "2"}, "-30101", "0"},
        {"CMYK", {"--mode", "4"}, "-30101", "0"},
        {"multichannel", {"--mode", "7"}, "-30101", "0"},
        {"Lab", {"--mode", "9"}, "-30101", "0"},
        {"host refuses the request", {"--advance-state-error", "-108"}, "-108", "1"},
        {"host gives no buffers", {"--null-buffers"}, "-108", "1"},
    };
    // The mode refusals stop before any advanceState call, while the host-error cases make one
    // call and return its error; in every case the output file must equal the input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every refused mode is offered as a one-plane 8-bit image, except those of 3 or 4.
        const int planes = c.args[0] == "--mode" ? (c.args[1] == "4" ? 4 : c.args[1] == "7" ||
                                                   c.args[1] == "9" ? 3 : 1) : 3;
        // For 5 by 3, mode 4 makes 60 bytes, modes 7 and 9 make 45 and other modes 15; the cases
        // without --mode use 3 planes, so 45 bytes.
        const Bytes input = RandomImage({"", planes, 1}, 5, 3, 77);
        std::vector<std::string> args{"--width", "5", "--height", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HostRun run = Run(input, args);
        EXPECT_EQ(run["run1.selector.start"], c.start_result);
        EXPECT_EQ(run["run1.advanceState.calls"], c.advance_calls);
        EXPECT_EQ(run["run1.message.count"], "0");
        EXPECT_EQ(run.output, input);
    }
}

TEST_F(TesthostTest, TransparencyIsRefusedWithAMessageAndNothingRequested) {
    const Bytes input = RandomImage(kRgb8, 4, 4, 5);
    // Filter cases 3 and 7 are refused at start before any buffer request, with one error message
    // and all rectangles left empty.
    for (const char* filter_case : {"3", "7"}) {
        SCOPED_TRACE(filter_case);
        const HostRun run =
            Run(input, {"--mode", "rgb8", "--width", "4", "--height", "4", "--filter-case",
                        filter_case, "--continue-after-error"});
        EXPECT_EQ(run["run1.selector.start"], "-128");
        EXPECT_EQ(run["run1.advanceState.calls"], "0");
        EXPECT_EQ(run["run1.after_start.inRect"], "0,0,0,0");
        EXPECT_EQ(run["run1.after_start.outRect"], "0,0,0,0");
        EXPECT_EQ(run["run1.after_start.maskRect"], "0,0,0,0");
        EXPECT_EQ(run["run1.message.count"], "1");
        EXPECT_EQ(run["run1.message.1"],
                  "Error|The Corvex Photoshop Plug-ins do not support images with transparency, "
                  "and cannot operate on image layers.\\r\\rPlease use a flattened image or "
                  "select the Background layer.");
        EXPECT_EQ(run.output, input);
    }
}

TEST_F(TesthostTest, HostsThatDoNotSetTheFilterCaseAreServed) {
    const Bytes input = RandomImage(kGray16, 6, 3, 9);
    // Values 0, -1 and 2 count as hosts that leave the filter case unset, and the image is
    // inverted as usual.
    for (const char* filter_case : {"0", "-1", "2"}) {
        SCOPED_TRACE(filter_case);
        const HostRun run = Run(input, {"--mode", "gray16", "--width", "6", "--height", "3",
                                        "--filter-case", filter_case});
        EXPECT_EQ(run["run1.selector.start"], "0");
        EXPECT_EQ(run.output, Inverted(input, kGray16, 6, {0, 0, 3, 6}));
    }
}

TEST_F(TesthostTest, CancelReturnsUserCanceledAndWritesNothing) {
    const Bytes input = RandomImage(kRgb8, 5, 5, 11);
    const HostRun run = Run(input, {"--mode", "rgb8", "--width", "5", "--height", "5", "--rows",
                                    "padded"},
                            {{"CORVEX_TESTPLUGIN_CANCEL", "1"}});
    // The cancel variable goes only into this run's environment; the plug-in makes one
    // advanceState call, then returns the same start result as the transparency refusal and leaves
    // the image as it was.
    EXPECT_EQ(run["run1.selector.start"], "-128");
    EXPECT_EQ(run["run1.advanceState.calls"], "1");
    EXPECT_EQ(run["run1.message.count"], "0");
    EXPECT_EQ(run.output, input);
}

TEST_F(TesthostTest, RepeatedRunsUnloadAndReloadTheDll) {
    const Bytes input = RandomImage(kGray8, 11, 4, 13);
    // --repeat 3 runs the plug-in three times in one testhost process, reporting each run under
    // run1. to run3. and the count under done.
    const HostRun run =
        Run(input, {"--mode", "gray8", "--width", "11", "--height", "4", "--repeat", "3"});
    EXPECT_EQ(run["done"], "3");
    for (const char* n : {"1", "2", "3"}) {
        const std::string prefix = std::string("run") + n + ".";
        EXPECT_EQ(run[prefix + "selector.start"], "0") << n;
        EXPECT_EQ(run[prefix + "unloaded"], "1") << n;
        EXPECT_EQ(run[prefix + "classes_left"], "-") << n;
        EXPECT_EQ(run[prefix + "dpi_awareness_changed"], "0") << n;
        // Each run's output hash must match the first run's, so reloading the DLL gives the same
        // result.
        EXPECT_EQ(run[prefix + "output.fnv1a"], run["run1.output.fnv1a"]) << n;
    }
    EXPECT_EQ(run.output, Inverted(input, kGray8, 11, {0, 0, 4, 11}));
}

}  // namespace
}  // namespace corvex::wine
