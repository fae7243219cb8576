#include "tests/cli/tool_test_support.h"

#include <sstream>

#include "cli/command_line.h"

namespace corvex::cli {

ToolOutcome RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), "corvex");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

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

void ScratchFolderTest::SetUp() {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void ScratchFolderTest::TearDown() { std::filesystem::remove_all(dir_); }

}  // namespace corvex::cli
