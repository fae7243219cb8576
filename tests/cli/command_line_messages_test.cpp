// The tool's messages and help items for the common options and the file layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/image_file.h"
#include "platform/messages.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder holding an empty subfolder and a 9 by 7, one-channel, 8-bit PGM
// to use as input.
class MessagesTest : public ScratchFolderTest {
  protected:
    MessagesTest() : ScratchFolderTest("corvex-messages-") {}
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // The "is a folder" case needs an existing directory to name as OUTPUT.
        fs::create_directories(dir_ / "folder");
        FileImage grey;
        grey.width = 9;
        grey.height = 7;
        grey.channels = 1;
        grey.bits = 8;
        grey.Allocate();
        WriteImageFile(Path("grey.pgm"), grey);
    }
};

// The input file exists, so in every case only the options or the output path can make the run
// fail. Each case must exit with code 2 and print the expected text on stderr.
TEST_F(MessagesTest, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string in = Path("grey.pgm");
    // inf, 1e400 and -1e400 (the last two overflow a double) must be reported as out of range, not
    // as unparsable. The .bmp case expects the list of writable extensions.
    const Case cases[] = {
        {{"denoise", "--luminance", "inf", in, Path("o.png")}, "inf is out of range 0 to 255"},
        {{"denoise", "--luminance", "1e400", in, Path("o.png")}, "1e400 is out of range"},
        {{"denoise", "--luminance", "-1e400", in, Path("o.png")}, "-1e400 is out of range"},
        {{"denoise", "-l", "30", in, Path("o.png")}, "unknown option -l for denoise"},
        {{"denoise", in, Path("folder")}, Path("folder") + ": is a folder"},
        {{"denoise", in, Path("o.bmp")}, ".tif .tiff"},
        {{"denoise", in, "-"}, "--format is needed to write to the standard output"},
        {{"denoise", "--format", "bmp", in, Path("o.png")}, "--format: 'bmp' is not one of"},
        {{"denoise", "--quality", "101", in, Path("o.jpg")}, "--quality: '101'"},
        {{"denoise", "--quality", "80", in, Path("o.png")}, "only JPEG, WebP"},
        {{"denoise", "--compression", "5", in, Path("o.jpg")}, "only PNG and TIFF"},
        {{"denoise", "--page", "0", in, Path("o.png")}, "--page: '0'"},
        {{"denoise", "--strip=1", in, Path("o.png")}, "--strip takes no value"},
        {{"denoise", "--preview-at", "0,0", in, Path("p.pgm")},
         "a PGM file holds grey images only, and the preview is 8-bit RGB (use .ppm or .pnm)"},
    };
    for (const Case& c : cases) {
        const ToolOutcome o = RunTool(c.args);
        EXPECT_EQ(o.exit_code, 2) << c.message << ": " << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // Exactly one newline means the message is a single line and nothing else reached stderr.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
}

// The general help lists the common options and formats. The filter help names its usage line.
// Both go to standard output with exit 0.
TEST_F(MessagesTest, HelpVersionAndShortOptions) {
    const ToolOutcome general = RunTool({"-h"});
    EXPECT_EQ(general.exit_code, 0);
    for (const char* item : {"--list-filters", "--version", "--strip", "--page N", "--format",
                             "--quality Q", "--compression N", "JPEG", "standard"}) {
        EXPECT_NE(general.out.find(item), std::string::npos) << item;
    }
    const ToolOutcome filter = RunTool({"denoise", "-h"});
    EXPECT_EQ(filter.exit_code, 0) << filter.err;
    EXPECT_NE(filter.out.find("Usage: corvex denoise"), std::string::npos);

    const ToolOutcome version = RunTool({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // rfind at position 0 checks that the version line starts with "corvex ".
    EXPECT_EQ(version.out.rfind("corvex ", 0), 0u);
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
}

// A grey input gives a grey output, whatever the output format's usual model.
TEST_F(MessagesTest, OptionsReachTheFile) {
    // The .dat extension names no format, so --format tiff alone decides the file type. The single
    // grey channel must survive the TIFF write.
    const ToolOutcome o = RunTool(
        {"denoise", "--format", "tiff", "--compression", "6", Path("grey.pgm"), Path("out.dat")});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const FileImage back = ReadImageFile(Path("out.dat"));
    EXPECT_EQ(back.channels, 1);
    EXPECT_EQ(back.width, 9);
}

// The containers' message-box texts are recorded but never printed by the tool: its own
// one-line message is the only one the user sees.
TEST(ErrorMessages, ContainerTextsAreOnlyRecordedWhenShowingIsOff) {
    // Drains messages left by earlier tests, so the comparison below sees only this one.
    platform::TakeShownErrorMessages();
    platform::SetErrorMessagesShown(false);
    ::testing::internal::CaptureStderr();
    platform::ShowErrorMessage("ERROR: Failed to create data container. RGB[1000]");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    platform::SetErrorMessagesShown(true);
    EXPECT_EQ(platform::TakeShownErrorMessages(),
              std::vector<std::string>{"ERROR: Failed to create data container. RGB[1000]"});

    // A run turns showing off before it reads a pixel.
    RunTool({"denoise", "--quiet", "missing.png", "out.png"});
    // Showing is still off after the failed run, so it is turned back on for the tests that
    // follow.
    EXPECT_FALSE(platform::ErrorMessagesShown());
    platform::SetErrorMessagesShown(true);
}

}  // namespace
}  // namespace corvex::cli
