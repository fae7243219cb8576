/*
 * Shared helpers for command-line tests. RunTool calls RunCommandLine in-process with string
 * streams in place of the standard streams and returns the exit code and both outputs.
 * ScratchFolderTest gives each test a fresh temporary folder. FilterCliTest uses it to run one
 * filter command from file to file, then compares the written file with what the plug-in's own
 * code produces from HostBuffers built from the same input image.
 */
#include "tests/cli/tool_test_support.h"

#include <sstream>

#include "cli/command_line.h"
#include "cli/host_buffer.h"
#include "image/rect.h"

namespace corvex::cli {

ToolOutcome RunTool(std::vector<std::string> args) {
    // The program name is put first so the argument vector matches what main receives, with
    // options from index 1 on.
    args.insert(args.begin(), "corvex");
    std::vector<const char*> argv;
    // The pointers point into args, which outlives the call below, so they stay valid throughout
    // it.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

// The error output is handed back only when err is non-null.
int RunToolExitCode(std::vector<std::string> args, std::string* err) {
    ToolOutcome outcome = RunTool(std::move(args));
    if (err != nullptr) *err = std::move(outcome.err);
    return outcome.exit_code;
}

FileImage AllocatedImage(std::int32_t w, std::int32_t h, int channels, int bits) {
    FileImage image;
    image.width = w;
    image.height = h;
    image.channels = channels;
    image.bits = bits;
    image.Allocate();
    return image;
}

FileImage DetailPattern(std::int32_t w, std::int32_t h, int channels, int bits) {
    // For example, x = 1, y = 1 gives 37 + 11 + (1 % 7) * 20 = 68, and x = 3, y = 5 gives 111 + 55
    // + (15 % 7) * 20 = 186.
    const auto value = [](std::int32_t x, std::int32_t y) {
        return (x * 37 + y * 11 + (x * y) % 7 * 20) % 256;
    };
    return PatternImage(w, h, channels, bits, value, [](std::uint8_t v) { return v ^ 0x5a; });
}

// The folder is named by the fixture's prefix and the test's name and is emptied first, so files
// from an earlier run cannot be mistaken for this run's output.
void ScratchFolderTest::SetUp() {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void ScratchFolderTest::TearDown() { std::filesystem::remove_all(dir_); }

namespace {

// Joins the options with spaces for failure messages, or gives "(defaults)" when there are none.
std::string Joined(const std::vector<std::string>& options) {
    std::string joined;
    for (const std::string& option : options) joined += (joined.empty() ? "" : " ") + option;
    return joined.empty() ? "(defaults)" : joined;
}

}  // namespace

FilterCliTest::FilterCliTest(std::string command)
    : ScratchFolderTest("corvex-cli-" + command + "-"), command_(std::move(command)) {}

FileImage FilterCliTest::Output(const FileImage& input, const std::vector<std::string>& options) {
    WriteImageFile(Path("in.png"), input);
    // A file left by an earlier call must not pass for this one's output.
    std::filesystem::remove(Path("out.png"));
    // --quiet is passed first, then the caller's options, then the input and output paths last.
    std::vector<std::string> args = {command_, "--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(Path("in.png"));
    args.push_back(Path("out.png"));
    std::string err;
    EXPECT_EQ(RunToolExitCode(args, &err), 0) << Joined(options) << ": " << err;
    return ReadImageFile(Path("out.png"));
}

// The same input is run through the command line and through ok_path on host buffers; the two
// outputs must match byte for byte, and the file must differ from the input, so a command that
// writes back its input unchanged cannot pass.
void FilterCliTest::ExpectOutputIsOkPath(const FileImage& input,
                                         const std::vector<std::string>& options,
                                         const OkPath& ok_path) {
    const FileImage output = Output(input, options);
    HostBuffers buffers(input);
    NullJobSink sink;
    ASSERT_TRUE(ok_path(buffers.Image(), sink)) << Joined(options);
    EXPECT_TRUE(output.bytes == buffers.OutputImage().bytes) << Joined(options);
    EXPECT_FALSE(output.bytes == input.bytes) << Joined(options);
}

void FilterCliTest::ExpectPreviewIsTheImageAlone(const FileImage& input,
                                                 const std::vector<std::string>& options,
                                                 const PreviewAtCorner& preview) {
    // The preview comparison below reads three 8-bit bytes per pixel, so only 8-bit RGB input is
    // accepted.
    ASSERT_EQ(input.channels, 3);
    ASSERT_EQ(input.bits, 8);
    WriteImageFile(Path("in.ppm"), input);
    std::vector<std::string> args = {command_};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--preview-at", "0,0", Path("in.ppm"), Path("preview.ppm")});
    ASSERT_EQ(RunToolExitCode(args), 0) << Joined(options);
    const FileImage written = ReadImageFile(Path("preview.ppm"));
    // The preview file is always kPreviewSize square, whatever the input size.
    ASSERT_EQ(written.width, image::kPreviewSize);
    ASSERT_EQ(written.height, image::kPreviewSize);
    HostBuffers buffers(input);
    NullJobSink sink;
    const image::Bitmap24 bitmap = preview(buffers.Image(), sink);
    ASSERT_GE(bitmap.Width(), input.width);
    ASSERT_GE(bitmap.Height(), input.height);
    for (std::int32_t y = 0; y < written.height; ++y) {
        for (std::int32_t x = 0; x < written.width; ++x) {
            const bool image_part = x < input.width && y < input.height;
            for (int c = 0; c < 3; ++c) {
                // Inside the input's area, file channel c matches bitmap byte 2 - c of the pixel,
                // so the bitmap's channel order is the reverse of the file's; outside that area
                // every sample must be 0.
                const int expected = image_part ? bitmap.ScanLine(y)[3 * x + 2 - c] : 0;
                ASSERT_EQ(written.Row(y)[3 * x + c], expected) << x << "," << y << " " << c;
            }
        }
    }
}

}  // namespace corvex::cli
