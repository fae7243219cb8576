// Every plug-in DLL under the awkward conditions a demanding host creates, each case its own
// testhost.exe process with Wine's heap checks on: images of one, four and 49 pixels, a
// single row or column, long narrow and wide shallow images, selections away from the
// origin, padded rows with and without outRowBytes, rows padded by odd byte counts and tight
// rows, every handled mode, hosts that leave the filter case unset, a mode the filters do not
// handle, a layer with transparency, advanceState failing or granting no buffers, OK pressed
// as soon as it can be and Cancel at once; and a huge image on a host short of memory.
//
// Every case wants a clean log (no heap warning, no exception), a defined result code and an
// image that is either what the command-line tool makes of the same pixels with the same
// (default) settings, or untouched when the result is an error or a cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "tests/wine_support/host_log.h"
#include "tests/wine_support/host_picture.h"
#include "tests/wine_support/testhost_run.h"
#include "tests/wine_support/wine_session.h"

namespace corvex::wine {
namespace {

namespace fs = std::filesystem;

struct Plugin {
    const char* name;
    const char* dll;     // relative to the win64 build folder
    const char* dialog;  // widget name of its dialog (buttons btnOK and btnCancel)
    const char* filter;     // the command-line tool's name of the filter
    const char* menu_name;  // the filter's menu item in its descriptor
    // Script lines that move the dialog away from its defaults (some of which leave the image
    // as it is), and the tool's options for the same settings.
    const char* settle;
    const char* options;
};

constexpr Plugin kPlugins[] = {
    {"Denoise", "plugins/Denoise/Denoise.8bf", "frmDCTDenoise", "denoise", "Denoise...", "", ""},
    {"halden", "plugins/halden/halden.8bf", "frmSDDeconvolution", "simple-deconvolution",
     "Simple Deconvolution...", "", ""},
    {"morrow", "plugins/morrow/morrow.8bf", "frmGeneralDeconvolution", "deconvolution",
     "Deconvolution...", "", ""},
    {"tessel", "plugins/tessel/tessel.8bf", "frmTessel", "multiscale-sharpen",
     "Multiscale Sharpen...", "track trkD2 60\nwait-text edtD2 60\n", "--small 60"},
    {"Multiscale", "plugins/Multiscale/Multiscale.8bf", "frmPSMultiscaleContrast",
     "multiscale-contrast", "Multiscale Contrast...", "track trkD1G 50\nwait-text edtD1G 50\n",
     "--small 50"},
    {"kavel", "plugins/kavel/kavel.8bf", "frmPSKavel", "wavelet-sharpen", "Wavelet Sharpen...",
     "track trkVerySmallDetail 40\nwait-text edtVerySmallDetail 40\n", "--very-small 40"},
};

// What the host should see at the end.
enum class Outcome {
    kFiltered,   // start returns 0; the image is the tool's result (inside the selection)
    kCancelled,  // start returns "user cancelled"; the image is untouched
    kRefused,    // start returns `refusal`, no message, no dialog; the image is untouched
};

// How the dialog is driven.
enum class Driving {
    kNone,           // the dialog must never open
    kOkWhenIdle,     // settings changed and OK, each once the preview is finished
    kOkAtOnce,       // OK as soon as it can be pressed, preview or not
    kCancelAtOnce,   // Cancel as soon as the dialog shows
};

constexpr Mode kGray8{"gray8", 1, 1}, kRgb16{"rgb16", 3, 2};
// Lab: a mode hosts offer that these filters do not handle.
constexpr Mode kLab8{"9", 3, 1};

struct Condition {
    const char* name;
    Mode mode;
    int width;
    int height;
    Driving driving;
    Outcome outcome;
    std::vector<std::string> extra{};  // testhost.exe options
    // The selection (filterRect: top, left, bottom, right) when not the whole image.
    int top = 0, left = 0, bottom = 0, right = 0;
    std::int16_t refusal = 0;
    const char* message = nullptr;  // the one message box expected, when any
};

const std::vector<Condition>& Conditions() {
    static const std::vector<Condition> conditions = {
        {"OnePixel", kRgb8, 1, 1, Driving::kOkWhenIdle, Outcome::kFiltered},
        {"TwoByTwoGray16", kGray16, 2, 2, Driving::kOkWhenIdle, Outcome::kFiltered},
        {"SevenBySevenRgb8", kRgb8, 7, 7, Driving::kOkWhenIdle, Outcome::kFiltered},
        {"Gray16NoOutRowBytes", kGray16, 13, 9, Driving::kOkWhenIdle, Outcome::kFiltered,
         {"--rows", "padded-no-out"}},
        {"SelectionAwayFromOrigin", kRgb8, 40, 30, Driving::kOkWhenIdle, Outcome::kFiltered,
         {}, 6, 9, 23, 31},
        {"OneRowSelection", kRgb8, 20, 12, Driving::kOkWhenIdle, Outcome::kFiltered,
         {}, 5, 2, 6, 18},
        {"Gray8SelectionInCornerNoFilterCase", kGray8, 21, 17, Driving::kOkWhenIdle,
         Outcome::kFiltered, {"--filter-case", "0"}, 10, 12, 17, 21},
        {"Rgb16TightRowsFilterCaseMinusOne", kRgb16, 9, 8, Driving::kOkWhenIdle,
         Outcome::kFiltered, {"--rows", "tight", "--filter-case", "-1"}},
        // Rows one (input) and three (output) bytes longer than their pixels: every other
        // 16-bit row starts on an odd address.
        {"Gray16OddRowPadding", kGray16, 11, 10, Driving::kOkWhenIdle, Outcome::kFiltered,
         {"--rows", "odd"}},
        {"Rgb16OddRowPaddingSelection", kRgb16, 19, 14, Driving::kOkWhenIdle,
         Outcome::kFiltered, {"--rows", "odd"}, 2, 3, 13, 17},
        {"Rgb8OddRowPadding", kRgb8, 10, 9, Driving::kOkWhenIdle, Outcome::kFiltered,
         {"--rows", "odd"}},
        {"WideSingleRow", kRgb8, 700, 1, Driving::kOkWhenIdle, Outcome::kFiltered},
        {"TallSingleColumnGray16", kGray16, 1, 620, Driving::kOkWhenIdle, Outcome::kFiltered},
        {"LongNarrowGray8", kGray8, 3, 20000, Driving::kOkWhenIdle, Outcome::kFiltered},
        {"WideShallowRgb16OkAtOnce", kRgb16, 12000, 3, Driving::kOkAtOnce, Outcome::kFiltered},
        {"OkAtOnce", kRgb8, 48, 40, Driving::kOkAtOnce, Outcome::kFiltered},
        // Large enough that the first preview is still being made.
        {"CancelAtOnce", kRgb8, 700, 560, Driving::kCancelAtOnce, Outcome::kCancelled},
        {"UnsupportedMode", kLab8, 7, 7, Driving::kNone, Outcome::kRefused, {}, 0, 0, 0, 0,
         -30101},
        {"Transparency", kRgb8, 7, 7, Driving::kNone, Outcome::kCancelled,
         {"--filter-case", "3"}, 0, 0, 0, 0, 0, "do not support images with transparency"},
        {"AdvanceStateError", kRgb8, 7, 7, Driving::kNone, Outcome::kRefused,
         {"--advance-state-error", "-1234"}, 0, 0, 0, 0, -1234},
        {"NullBuffers", kGray16, 7, 7, Driving::kNone, Outcome::kRefused, {"--null-buffers"},
         0, 0, 0, 0, -108},
    };
    return conditions;
}

struct Case {
    Plugin plugin;
    Condition condition;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.plugin.name << " " << c.condition.name;
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Plugin& plugin : kPlugins)
        for (const Condition& condition : Conditions()) cases.push_back({plugin, condition});
    return cases;
}

std::string Script(const Plugin& plugin, Driving driving) {
    const std::string visible = std::string("wait-visible ") + plugin.dialog + " 30000\n";
    switch (driving) {
        case Driving::kNone: return {};
        case Driving::kOkWhenIdle:
            return visible + kWaitIdle + plugin.settle + kWaitIdle + "click btnOK\n";
        case Driving::kOkAtOnce: return visible + "wait-enabled btnOK 60000\nclick btnOK\n";
        case Driving::kCancelAtOnce: return visible + "click btnCancel\n";
    }
    return {};
}

// The part of `picture` inside the selection.
Picture Crop(const Picture& picture, int top, int left, int bottom, int right) {
    Picture crop{picture.mode, right - left, bottom - top, {}};
    const int channels = picture.mode.channels;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < channels; ++c)
                crop.samples.push_back(
                    picture.samples[(std::size_t(y) * picture.width + x) * channels + c]);
    return crop;
}

// What the command-line tool makes of `picture` with `options`; empty when it fails.
std::vector<unsigned> ToolResult(const std::string& filter, const Picture& picture) {
    const fs::path dir = WineSession::WorkDir();
    const fs::path in = dir / "conditions-in.pnm", out = dir / "conditions-out.pnm";
    WritePnm(in, picture);
    fs::remove(out);
    const std::string command = std::string("'") + CORVEX_TOOL + "' " + filter +
                                " --quiet '" + in.string() + "' '" + out.string() + "'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return {};
    }
    return ReadPnm(out, picture);
}

// The image the host should hold after the tool's filter ran on the selection.
std::vector<unsigned> ExpectedFiltered(const Plugin& plugin, const Condition& c,
                                       const Picture& input) {
    const bool whole = c.bottom == 0;
    const int top = whole ? 0 : c.top, left = whole ? 0 : c.left;
    const int bottom = whole ? input.height : c.bottom, right = whole ? input.width : c.right;
    // OK at once takes the dialog's defaults.
    const std::string filter = std::string(plugin.filter) + " " +
                               (c.driving == Driving::kOkWhenIdle ? plugin.options : "");
    const std::vector<unsigned> filtered =
        ToolResult(filter, Crop(input, top, left, bottom, right));
    if (filtered.empty()) return {};
    // Outside the selection the host's own samples, as they read back in the file's scale.
    std::vector<unsigned> expected = HostToFile(input.mode, HostBuffer(input));
    const int channels = input.mode.channels, crop_width = right - left;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int ch = 0; ch < channels; ++ch)
                expected[(std::size_t(y) * input.width + x) * channels + ch] =
                    filtered[(std::size_t(y - top) * crop_width + (x - left)) * channels + ch];
    return expected;
}

std::string Value(const HostRun& run, const std::string& key) {
    const auto found = run.report.find(key);
    return found == run.report.end() ? std::string("(missing)") : found->second;
}

class HostConditionsTest : public ::testing::TestWithParam<Case> {
  protected:
    HostConditionsTest()
        : host_(std::string(GetParam().plugin.name) + "-" + GetParam().condition.name,
                GetParam().plugin.dll, /*fresh_settings=*/true) {}

    void SetUp() override {
        const std::string reason = host_.SkipReason();
        if (!reason.empty()) GTEST_SKIP() << reason;
    }

    Testhost host_;
};

TEST_P(HostConditionsTest, EndsSoundly) {
    const Plugin& plugin = GetParam().plugin;
    const Condition& c = GetParam().condition;
    const Picture input = MakePicture(c.mode, c.width, c.height);
    const Bytes input_bytes = HostBuffer(input);
    std::vector<std::string> options = c.extra;
    if (c.bottom != 0) {
        options.insert(options.end(), {"--rect", std::to_string(c.top) + "," +
                                                     std::to_string(c.left) + "," +
                                                     std::to_string(c.bottom) + "," +
                                                     std::to_string(c.right)});
    }
    HostCall call{c.mode, c.width, c.height, input_bytes, Script(plugin, c.driving), options};
    call.env = {{"WINEDEBUG", kHeapChecks}};
    const HostRun run = host_.Run(call);
    const std::string context = run.report_text + run.process.output;

    const std::vector<std::string> faults = FaultLines(run.process.output);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines in the host's log:\n"
                                << Joined(faults);
    EXPECT_EQ(Value(run, "done"), "1") << context;
    EXPECT_EQ(Value(run, "run1.unloaded"), "1") << context;
    EXPECT_EQ(Value(run, "run1.classes_left"), "-") << context;
    EXPECT_EQ(Value(run, "run1.dpi_awareness_changed"), "0") << context;
    EXPECT_EQ(Value(run, "run1.record.stray_bytes"), "0") << context;
    if (c.driving != Driving::kNone) {
        EXPECT_EQ(Value(run, "run1.script"), "ok") << context;
    }
    ASSERT_EQ(run.output.size(), input_bytes.size()) << context;

    if (c.message != nullptr) {
        EXPECT_EQ(Value(run, "run1.message.count"), "1") << context;
        EXPECT_NE(Value(run, "run1.message.1").find(c.message), std::string::npos) << context;
    } else {
        EXPECT_EQ(Value(run, "run1.message.count"), "0") << context;
    }

    switch (c.outcome) {
        case Outcome::kFiltered: {
            EXPECT_EQ(Value(run, "run1.selector.start"), "0") << context;
            EXPECT_EQ(Value(run, "run1.output.buffers_intact"), "1") << context;
            const std::vector<unsigned> expected = ExpectedFiltered(plugin, c, input);
            ASSERT_FALSE(expected.empty());
            const std::vector<unsigned> actual = HostToFile(c.mode, run.output);
            // The Windows build computes every sample exactly as the native engine does.
            std::size_t differing = 0, first = 0;
            for (std::size_t i = 0; i < actual.size(); ++i) {
                if (actual[i] != expected[i] && differing++ == 0) first = i;
            }
            const std::string at = "first at sample " + std::to_string(first) + ": host " +
                                   std::to_string(actual[first]) + ", expected " +
                                   std::to_string(expected[first]);
            EXPECT_EQ(differing, 0u) << at;
            // With its settings moved, each filter changes a picture of edges and noise that
            // holds a whole block of 8 x 8 pixels (smaller ones are left as they are).
            const int rows = c.bottom == 0 ? c.height : c.bottom - c.top;
            const int columns = c.bottom == 0 ? c.width : c.right - c.left;
            if (c.driving == Driving::kOkWhenIdle && rows >= 8 && columns >= 8) {
                EXPECT_NE(actual, HostToFile(c.mode, input_bytes)) << "the image is unchanged";
            }
            break;
        }
        case Outcome::kCancelled:
            EXPECT_EQ(Value(run, "run1.selector.start"), "-128") << context;
            EXPECT_TRUE(run.output == input_bytes);
            break;
        case Outcome::kRefused:
            EXPECT_EQ(Value(run, "run1.selector.start"), std::to_string(c.refusal)) << context;
            EXPECT_TRUE(run.output == input_bytes);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(PlugIns, HostConditionsTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                             return std::string(info.param.plugin.name) + "_" +
                                    info.param.condition.name;
                         });

void PrintTo(const Plugin& plugin, std::ostream* out) { *out << plugin.name; }

// The host's About selector: every plug-in shows its About box (caption, product, version,
// the 64-bit processor line) with a descriptor naming the filter, and returns 0 once it is
// closed with OK.
class AboutBoxTest : public ::testing::TestWithParam<Plugin> {};

TEST_P(AboutBoxTest, ShowsTheAboutBoxAndReturnsNoError) {
    const Plugin& plugin = GetParam();
    Testhost host(std::string(plugin.name) + "-about", plugin.dll);
    const std::string skip = host.SkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const HostRun run = host.Run({kRgb8, 8, 8, Bytes(8 * 8 * 3),
                                  "wait-visible frmAbout 30000\n"
                                  "expect frmAbout \"About Corvex\"\n"
                                  "expect Label1 \"Corvex Plug-Ins\"\n"
                                  "expect Label3 \"Version 5.5.0.0\"\n"
                                  "expect lblProcessor 64-bit\n"
                                  "click btnOK\n",
                                  {"--about"}});
    const std::string context = run.report_text + run.process.output;
    EXPECT_EQ(Value(run, "run1.script"), "ok") << context;
    EXPECT_EQ(Value(run, "run1.selector.about"), "0") << context;
    EXPECT_EQ(Value(run, "run1.pipl.name"), plugin.menu_name) << context;
    EXPECT_EQ(Value(run, "run1.pipl.catg"), "Corvex (64-bit)") << context;
    EXPECT_EQ(Value(run, "run1.message.count"), "0") << context;
    EXPECT_EQ(Value(run, "run1.unloaded"), "1") << context;
    EXPECT_EQ(Value(run, "run1.classes_left"), "-") << context;
}

INSTANTIATE_TEST_SUITE_P(PlugIns, AboutBoxTest, ::testing::ValuesIn(kPlugins),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that runs a filter twice without unloading it (as when the user repeats the last
// filter): both runs open the dialog, filter the image alike and leave nothing behind.
class RepeatedInOneLoadTest : public ::testing::TestWithParam<Plugin> {};

TEST_P(RepeatedInOneLoadTest, BothRunsFilterAlike) {
    const Plugin& plugin = GetParam();
    Testhost host(std::string(plugin.name) + "-passes", plugin.dll, /*fresh_settings=*/true);
    const std::string skip = host.SkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const Picture input = MakePicture(kRgb8, 40, 30);
    HostCall call{kRgb8, 40, 30, HostBuffer(input), Script(plugin, Driving::kOkWhenIdle),
                  {"--passes", "2"}};
    call.env = {{"WINEDEBUG", kHeapChecks}};
    const HostRun run = host.Run(call);
    const std::string context = run.report_text + run.process.output;
    const std::vector<std::string> faults = FaultLines(run.process.output);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines in the host's log:\n"
                                << Joined(faults);
    for (const std::string pass : {"run1.", "run1.pass2."}) {
        EXPECT_EQ(Value(run, pass + "selector.start"), "0") << pass << context;
        EXPECT_EQ(Value(run, pass + "script"), "ok") << pass << context;
        EXPECT_EQ(Value(run, pass + "message.count"), "0") << pass << context;
        EXPECT_EQ(Value(run, pass + "output.buffers_intact"), "1") << pass << context;
    }
    EXPECT_EQ(Value(run, "run1.output.fnv1a"), Value(run, "run1.pass2.output.fnv1a")) << context;
    EXPECT_EQ(Value(run, "run1.unloaded"), "1") << context;
    EXPECT_EQ(Value(run, "run1.classes_left"), "-") << context;
    EXPECT_NE(run.output, HostBuffer(input)) << "the image is unchanged";
}

INSTANTIATE_TEST_SUITE_P(PlugIns, RepeatedInOneLoadTest, ::testing::ValuesIn(kPlugins),
                         [](const auto& info) { return std::string(info.param.name); });

// A host short of memory: the host grants a 12000 x 12000 grey image, then leaves the plug-in
// only 384 MB of address space, less than the preview's display copy (432 MB) or one plane of
// the image (576 MB) takes. Every plug-in ends the start call with memory-full and tells the
// user why in words of its own (after the container's own message where one was made), and
// the host survives with the DLL unloaded.
class ScarceMemoryTest : public ::testing::TestWithParam<Plugin> {};

TEST_P(ScarceMemoryTest, AHugeImageEndsInMemoryFullWithAMessage) {
    const Plugin& plugin = GetParam();
    const std::string skip = Testhost(plugin.name, plugin.dll).SkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const fs::path report = WineSession::WorkDir() / (std::string(plugin.name) + "-scarce.report");
    fs::remove(report);
    // The address space is limited first, so that the host's reservations around the hole
    // stay small; the generated input needs no file.
    const ProgramRun process = WineSession::Wine(
        {WineSession::WindowsPath(WineSession::Win64Dir() / "tools/testhost/testhost.exe"),
         "--plugin", WineSession::WindowsPath(WineSession::Win64Dir() / plugin.dll), "--mode",
         "gray8", "--width", "12000", "--height", "12000", "--scarce-memory", "384", "--script",
         "pause 10", "--timeout", "90", "--report", WineSession::WindowsPath(report)},
        {.timeout = std::chrono::seconds(150),
         .env = {{"WINEDEBUG", kHeapChecks}},
         .address_space_limit_mb = 8000});
    ASSERT_FALSE(process.timed_out) << process.output;
    EXPECT_EQ(process.exit_code, 0) << process.output;
    HostRun run;
    std::ifstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        run.report_text += line + "\n";
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) run.report[line.substr(0, space)] = line.substr(space + 1);
    }
    const std::string context = run.report_text + process.output;
    // The heap's note of the refused allocation is the expected event, not a fault.
    std::vector<std::string> faults = FaultLines(process.output);
    std::erase_if(faults, [](const std::string& line) {
        return line.find("Could not allocate") != std::string::npos;
    });
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines in the host's log:\n"
                                << Joined(faults);
    EXPECT_NE(Value(run, "run1.scarce_memory.reserved_mb"), "(missing)") << context;
    EXPECT_EQ(Value(run, "run1.selector.start"), "-108") << context;
    const std::string count = Value(run, "run1.message.count");
    ASSERT_TRUE(count == "1" || count == "2") << context;
    EXPECT_EQ(Value(run, "run1.message." + count),
              std::string("Error|") + platform::kOutOfMemoryMessage)
        << context;
    if (count == "2") {
        EXPECT_NE(Value(run, "run1.message.1").find("Failed to create data container"),
                  std::string::npos)
            << context;
    }
    EXPECT_EQ(Value(run, "done"), "1") << context;
    EXPECT_EQ(Value(run, "run1.unloaded"), "1") << context;
    EXPECT_EQ(Value(run, "run1.classes_left"), "-") << context;
}

INSTANTIATE_TEST_SUITE_P(PlugIns, ScarceMemoryTest, ::testing::ValuesIn(kPlugins),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvex::wine
