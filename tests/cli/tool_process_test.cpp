// The built program as a user runs it: pipes, signals, links, permissions and memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "cli/command_line.h"
#include "cli/image_file.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

namespace fs = std::filesystem;

class ToolProcessTest : public ScratchFolderTest {
  protected:
    ToolProcessTest() : ScratchFolderTest("corvex-process-") {}

    // Runs a shell command line; returns the program's exit code.
    static int Shell(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string ReadText(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".corvex-") != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

const std::string kTool = CORVEX_TOOL_PATH;

int RunCommandLineForTest(std::vector<std::string> args) {
    const ToolOutcome outcome = RunTool(std::move(args));
    EXPECT_EQ(outcome.err, "");
    return outcome.exit_code;
}

FileImage NoiseImage(std::int32_t w, std::int32_t h, int channels, int bits) {
    FileImage image = AllocatedImage(w, h, channels, bits);
    std::mt19937 rng(11);
    for (std::uint8_t& b : image.bytes) b = static_cast<std::uint8_t>(rng());
    return image;
}

TEST_F(ToolProcessTest, StandardInputAndOutput) {
    const FileImage input = NoiseImage(40, 30, 3, 16);
    WriteImageFile(Path("in.png"), input);
    WriteImageFile(Path("in.ppm"), input);
    struct Case {
        std::string command;
        const char* output;
    };
    const Case cases[] = {
        {kTool + " denoise - " + Path("a.tif") + " < " + Path("in.png"), "a.tif"},
        {kTool + " denoise - " + Path("b.tif") + " < " + Path("in.ppm"), "b.tif"},
        {"cat " + Path("in.ppm") + " | " + kTool + " denoise - " + Path("c.tif"), "c.tif"},
        {kTool + " denoise --format ppm " + Path("in.png") + " - > " + Path("d.ppm"), "d.ppm"},
        {"cat " + Path("in.png") + " | " + kTool + " denoise --format PNG - - > " + Path("e.png"),
         "e.png"},
    };
    const std::vector<std::uint8_t> expected = [&] {
        EXPECT_EQ(RunCommandLineForTest({"denoise", Path("in.png"), Path("ref.tif")}), 0);
        return ReadImageFile(Path("ref.tif")).bytes;
    }();
    for (const Case& c : cases) {
        ASSERT_EQ(Shell(c.command), 0) << c.command;
        EXPECT_TRUE(ReadImageFile(Path(c.output)).bytes == expected) << c.command;
    }
    // Writing to the standard output needs a format.
    EXPECT_EQ(Shell(kTool + " denoise " + Path("in.png") + " - > /dev/null 2> " + Path("err")), 2);
    EXPECT_NE(ReadText("err").find("--format"), std::string::npos);
}

// A header promising far more than the file holds is refused before the image is
// allocated: under a 1 GB address-space limit a 6 GB promise still says "truncated".
TEST_F(ToolProcessTest, TruncatedFilesAreRefusedBeforeAllocating) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit";
#endif
    {
        std::ofstream(Path("huge.ppm"), std::ios::binary) << "P6 1048576 1024 65535\n";
        std::ofstream(Path("big.pgm"), std::ios::binary) << "P5 30000 20000 255\n0123456789";
    }
    const std::string limit = "ulimit -v 1000000; ";
    for (const char* name : {"huge.ppm", "big.pgm"}) {
        for (bool piped : {false, true}) {
            const std::string command =
                limit + (piped ? "cat " + Path(name) + " | " + kTool + " denoise - "
                               : kTool + " denoise " + Path(name) + " ") +
                Path("out.ppm") + " 2> " + Path("err");
            EXPECT_EQ(Shell(command), 1) << command;
            EXPECT_NE(ReadText("err").find("the file is truncated"), std::string::npos)
                << command << ": " << ReadText("err");
        }
    }
}

// A compressed file whose header promises far more pixels than it could hold at any
// compression ratio is read strip by strip: cut short, it fails at its first missing strip,
// under the same 1 GB address-space limit, instead of allocating the 2.7 GB it promises.
TEST_F(ToolProcessTest, ACutJpegPromisingGigabytesIsRefusedBeforeAllocating) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit";
#endif
    WriteImageFile(Path("small.jpg"), NoiseImage(64, 48, 3, 8));
    std::string bytes = ReadText("small.jpg");
    // The frame header: marker, length (2), precision (1), height (2), width (2).
    std::size_t frame = std::string::npos;
    for (const char* marker : {"\xff\xc0", "\xff\xc1", "\xff\xc2"}) {
        frame = std::min(frame, bytes.find(marker));
    }
    ASSERT_NE(frame, std::string::npos);
    const char promise[4] = {char(30000 >> 8), char(30000 & 0xff), char(30000 >> 8),
                             char(30000 & 0xff)};
    bytes.replace(frame + 5, 4, promise, 4);
    bytes.resize(bytes.size() - 2);  // the data ends without its end marker
    std::ofstream(Path("liar.jpg"), std::ios::binary) << bytes;

    const std::string command = "ulimit -v 1000000; " + kTool + " denoise " + Path("liar.jpg") +
                                " " + Path("out.png") + " 2> " + Path("err");
    EXPECT_EQ(Shell(command), 1);
    EXPECT_NE(ReadText("err").find("the JPEG file is truncated"), std::string::npos)
        << ReadText("err");
}

// True once the process runs the tool and has a handler for the signal (its "SigCgt"
// mask in /proc).
bool CatchesSignal(pid_t pid, int signal_number) {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || program != fs::canonical(kTool)) return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal_number - 1)) & 1u;
        }
    }
    return false;
}

// Ctrl+C or a termination request while the image is processed or its output written:
// exit 128 + signal, no temporary file, and the old output as it was.
TEST_F(ToolProcessTest, InterruptionLeavesNoTemporaryAndTheOldOutput) {
    WriteImageFile(Path("in.ppm"), NoiseImage(2000, 1500, 3, 16));
    struct Case {
        int signal_number;
        int exit_code;
        bool during_write;  // else a moment after the start
    };
    const Case cases[] = {
        {SIGINT, 130, true},
        {SIGTERM, 143, true},
        {SIGINT, 130, false},
        {SIGTERM, 143, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal_number) + (c.during_write ? " writing" : " early"));
        { std::ofstream(Path("out.png")) << "previous result"; }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // This test process may catch the signals itself (the tool ran in it before).
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            // Slow writing (zlib level 9 of noise), so the signal lands in the middle of it.
            ::execl(kTool.c_str(), kTool.c_str(), "denoise", "--compression", "9",
                    Path("in.ppm").c_str(), Path("out.png").c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (c.during_write) {
            bool writing = false;
            for (int i = 0; i < 12000 && !writing; ++i) {
                writing = !TemporaryFiles().empty();
                if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_TRUE(writing) << "the run never started writing";
        } else {
            // Once the run catches the signal (before that the program is still loading).
            for (int i = 0; i < 12000 && !CatchesSignal(child, c.signal_number); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(child, c.signal_number);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        EXPECT_TRUE(TemporaryFiles().empty());
        EXPECT_EQ(ReadText("out.png"), "previous result");
    }
}

// Writing through a symbolic link replaces its target and keeps the link; the target's
// permission bits survive; a new file gets the usual bits of the umask.
TEST_F(ToolProcessTest, LinksAndPermissionBitsAreKept) {
    WriteImageFile(Path("in.pgm"), NoiseImage(20, 10, 1, 8));
    { std::ofstream(Path("target.pgm")) << "old"; }
    fs::permissions(Path("target.pgm"), fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read);
    fs::create_symlink("target.pgm", Path("link.pgm"));
    ASSERT_EQ(RunCommandLineForTest({"denoise", Path("in.pgm"), Path("link.pgm")}), 0);
    EXPECT_TRUE(fs::is_symlink(Path("link.pgm")));
    EXPECT_EQ(ReadImageFile(Path("target.pgm")).width, 20);
    EXPECT_EQ(fs::status(Path("target.pgm")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const mode_t mask = ::umask(027);
    ASSERT_EQ(RunCommandLineForTest({"denoise", Path("in.pgm"), Path("new.pgm")}), 0);
    ::umask(mask);
    EXPECT_EQ(fs::status(Path("new.pgm")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace corvex::cli
