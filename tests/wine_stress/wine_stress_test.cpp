// Each plug-in DLL as a host uses it over a long session: testhost.exe runs the whole-image
// job (the dialog's OK) many times in one process, loading and unloading the DLL each time,
// and again in separate processes, with Wine's heap checks on. Faults that only show when
// threads or the DLL end (a bad free at thread exit, a use after free) surface as heap
// warnings or exceptions in the host's log long before they crash a real host.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine_support/host_log.h"
#include "tests/wine_support/wine_session.h"

namespace corvex::wine {
namespace {

namespace fs = std::filesystem;

struct StressPlugin {
    const char* name;
    const char* dll;     // relative to the win64 build folder
    const char* dialog;  // widget name of its dialog, which has an OK button btnOK
};

// Every plug-in DLL, one line each.
constexpr StressPlugin kPlugins[] = {
    {"Denoise", "plugins/Denoise/Denoise.8bf", "frmDCTDenoise"},
    {"halden", "plugins/halden/halden.8bf", "frmSDDeconvolution"},
    {"morrow", "plugins/morrow/morrow.8bf", "frmGeneralDeconvolution"},
    {"tessel", "plugins/tessel/tessel.8bf", "frmTessel"},
    {"Multiscale", "plugins/Multiscale/Multiscale.8bf", "frmPSMultiscaleContrast"},
    {"kavel", "plugins/kavel/kavel.8bf", "frmPSKavel"},
};

void PrintTo(const StressPlugin& plugin, std::ostream* out) { *out << plugin.dll; }

constexpr int kRunsInOneProcess = 20;
constexpr int kSeparateProcesses = 3;
// Small, but tall enough that a job is cut into several bands, so the pool's helper threads
// work and end on every run.
constexpr int kWidth = 96;
constexpr int kHeight = 112;

class WineStressTest : public ::testing::TestWithParam<StressPlugin> {
  protected:
    void SetUp() override {
        if (!WineSession::SkipReason().empty()) GTEST_SKIP() << WineSession::SkipReason();
        plugin_ = WineSession::Win64Dir() / GetParam().dll;
        if (!fs::exists(plugin_)) GTEST_SKIP() << plugin_ << " was not built";
    }

    // Runs the job `repeat` times in one testhost process; checks the log and the report and
    // returns the report's key-value lines.
    std::map<std::string, std::string> RunHost(int repeat) {
        const fs::path dir = WineSession::WorkDir();
        const std::string id = std::string(GetParam().name) + "-" + std::to_string(++runs_);
        const fs::path report = dir / (id + ".report"), script = dir / (id + ".script");
        std::ofstream(script) << "wait-visible " << GetParam().dialog << " 30000\n"
                              // OK may wait for the dialog's first preparations.
                              << "wait-enabled btnOK 60000\n"
                              << "click btnOK\n";
        const ProgramRun run = WineSession::Wine(
            {WineSession::WindowsPath(WineSession::Win64Dir() / "tools/testhost/testhost.exe"),
             "--plugin", WineSession::WindowsPath(plugin_), "--mode", "rgb8", "--width",
             std::to_string(kWidth), "--height", std::to_string(kHeight), "--rows", "padded",
             "--repeat", std::to_string(repeat), "--report", WineSession::WindowsPath(report),
             "--script", "@" + WineSession::WindowsPath(script), "--timeout", "240"},
            {.timeout = std::chrono::seconds(300), .env = {{"WINEDEBUG", kHeapChecks}}});
        EXPECT_FALSE(run.timed_out) << "testhost hung:\n" << run.output;
        EXPECT_EQ(run.exit_code, 0) << run.output;
        const std::vector<std::string> faults = FaultLines(run.output);
        EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines in the host's log:\n"
                                    << Joined(faults);

        std::map<std::string, std::string> lines;
        std::ifstream report_file(report);
        for (std::string line; std::getline(report_file, line);) {
            const std::size_t space = line.find(' ');
            if (space != std::string::npos) lines[line.substr(0, space)] = line.substr(space + 1);
        }
        EXPECT_EQ(lines["done"], std::to_string(repeat)) << run.output;
        for (int i = 1; i <= repeat; ++i) {
            const std::string run_key = "run" + std::to_string(i) + ".";
            EXPECT_EQ(lines[run_key + "selector.start"], "0") << "run " << i;
            EXPECT_EQ(lines[run_key + "script"], "ok") << "run " << i;
            EXPECT_EQ(lines[run_key + "unloaded"], "1") << "run " << i;
            EXPECT_EQ(lines[run_key + "output.fnv1a"], lines["run1.output.fnv1a"]) << "run " << i;
        }
        return lines;
    }

    fs::path plugin_;
    int runs_ = 0;
};

TEST_P(WineStressTest, ManyRunsInOneProcess) { RunHost(kRunsInOneProcess); }

TEST_P(WineStressTest, RunsInSeparateProcesses) {
    std::string first;
    for (int i = 0; i < kSeparateProcesses && !HasFailure(); ++i) {
        const std::string checksum = RunHost(1)["run1.output.fnv1a"];
        if (i == 0) first = checksum;
        EXPECT_EQ(checksum, first) << "process " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(PlugIns, WineStressTest, ::testing::ValuesIn(kPlugins),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvex::wine
