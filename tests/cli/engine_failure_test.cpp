// The tool's side of the engines' failure contract, once for every filter: whatever an
// engine throws reaches the user as one line naming the input file, the exit code is 1 and
// no output is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/filter_registry.h"
#include "cli/image_file.h"

namespace corvex::cli {
namespace {

namespace fs = std::filesystem;

// A filter whose engine fails in the way its option asks for.
bool FailingRun(const host::HostImage&, const OptionValues& options, Progress&) {
    switch (options.Choice("failure")) {
        case 0:
            throw std::bad_alloc();
        case 1:
            throw std::runtime_error("the sums broke down");
        default:
            throw std::invalid_argument("unusable host image");
    }
}

[[maybe_unused]] const bool registered = RegisterFilter({
    .name = "engine-failure-test",
    .summary = "fails on purpose",
    .options = {ChoiceOption("failure", {"memory", "numbers", "argument"}, 0, "how to fail")},
    .run = FailingRun,
    .preview = {},
});

TEST(EngineFailureTest, EveryFailureIsOneLineNamingTheFileAndExitOne) {
    const fs::path dir = fs::temp_directory_path() / "corvex-cli-engine-failure";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string input = (dir / "in.pgm").string();
    const std::string output = (dir / "out.pgm").string();
    FileImage image;
    image.width = 3;
    image.height = 2;
    image.channels = 1;
    image.bits = 8;
    image.Allocate();
    WriteImageFile(input, image);

    struct Case {
        const char* failure;
        std::string message;
    };
    const Case cases[] = {
        {"memory", input + ": not enough memory to process the image"},
        {"numbers", input + ": the sums broke down"},
        {"argument", input + ": unusable host image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const std::vector<std::string> args{"corvex",    "engine-failure-test", "--quiet",
                                            "--failure", c.failure,             input,
                                            output};
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), 1);
        EXPECT_EQ(err.str(), "corvex: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(output));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace corvex::cli
