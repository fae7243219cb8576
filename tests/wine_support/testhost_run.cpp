/*
 * Runs one testhost.exe call under the session's Wine and checks what came back. Run writes the
 * call's input buffer and script to work-folder files named after the suite and a per-instance
 * counter, builds the command line, and waits for Wine. It then parses the report, taken from a
 * file or from testhost's captured output when screenshots are taken, into key/value pairs, and
 * reads the output buffer back. The Expect helpers check "run1." report keys, and compare the
 * host's output value by value with the command-line tool's result on the same picture written as
 * PNM.
 */
#include "tests/wine_support/testhost_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace corvex::wine {

namespace fs = std::filesystem;

namespace {

// Relative to WineSession::Win64Dir(); also the program given to WineSession::SkipReason, whose
// first call starts the session.
const fs::path kTesthost = "tools/testhost/testhost.exe";

// Removes the settings the DLLs saved in the prefix.
void ForgetSettings() {
    // The error_code overloads keep a missing or unreadable folder from throwing; the saved
    // settings of every user folder of the prefix are removed.
    const fs::path users = WineSession::PrefixDir() / "drive_c" / "users";
    std::error_code ignored;
    if (!fs::exists(users, ignored)) return;
    for (const fs::directory_entry& user : fs::directory_iterator(users, ignored)) {
        fs::remove_all(user.path() / "AppData" / "Roaming" / "Corvex", ignored);
    }
}

// A report file that cannot be opened reads as empty text, which leaves the report map empty.
std::string FileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A missing key reads as an empty string, so an EXPECT_EQ against it fails with a readable value
// instead of throwing as map::at would.
std::string ReportValue(const HostRun& run, const std::string& key) {
    const auto found = run.report.find(key);
    return found == run.report.end() ? std::string() : found->second;
}

}  // namespace

Testhost::Testhost(std::string name, fs::path plugin, bool fresh_settings)
    : name_(std::move(name)), plugin_(std::move(plugin)), fresh_settings_(fresh_settings) {}

// Session-level reasons come first; this call also starts the session on first use, which must
// happen before Run uses PrefixDir or WorkDir.
std::string Testhost::SkipReason() const {
    const std::string reason = WineSession::SkipReason(kTesthost);
    if (!reason.empty()) return reason;
    const fs::path plugin = WineSession::Win64Dir() / plugin_;
    if (!fs::exists(plugin)) return plugin.string() + " was not built";
    return {};
}

HostRun Testhost::Run(const HostCall& call) {
    // Done before anything is written, so the DLL loads with its defaults.
    if (fresh_settings_) ForgetSettings();
    const fs::path dir = WineSession::WorkDir();
    // ++runs_ keeps each run's files apart within this Testhost, e.g. "tessel-1.in", then
    // "tessel-2.in".
    const std::string id = name_ + "-" + std::to_string(++runs_);
    const fs::path in = dir / (id + ".in"), out = dir / (id + ".out"),
                   report = dir / (id + ".report"), script_file = dir / (id + ".script");
    // The temporary stream is flushed and closed at the end of the statement, before Wine starts.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(call.input.data()),
               std::streamsize(call.input.size()));
    std::ofstream(script_file) << call.script;
    // The leading "@" makes the script argument name a file; inline scripts, as the demo tests
    // pass, separate their lines with ';'.
    std::vector<std::string> command{
        WineSession::WindowsPath(WineSession::Win64Dir() / kTesthost),
        "--plugin", WineSession::WindowsPath(WineSession::Win64Dir() / plugin_),
        "--mode", call.mode.name,
        "--width", std::to_string(call.width),
        "--height", std::to_string(call.height),
        "--rows", "padded",
        "--input", WineSession::WindowsPath(in),
        "--output", WineSession::WindowsPath(out),
        "--script", "@" + WineSession::WindowsPath(script_file),
        "--timeout", std::to_string(call.timeout_seconds)};
    // Without --report, testhost prints its report on its output, where Wine watches for marks;
    // the parse below then sees every output line, not only report lines.
    const bool report_on_output = !call.shots_dir.empty();
    if (!report_on_output)
        command.insert(command.end(), {"--report", WineSession::WindowsPath(report)});
    command.insert(command.end(), call.extra.begin(), call.extra.end());
    HostRun run;
    run.process =
        WineSession::Wine(command, {.timeout = std::chrono::seconds(call.timeout_seconds + 60),
                                    .env = call.env,
                                    .shots_dir = call.shots_dir,
                                    .shot_prefix = call.shot_prefix});
    // The value is everything after the first space, e.g. "run1.script ok" gives key "run1.script"
    // and value "ok"; a line without a space goes only into report_text, and a repeated key keeps
    // its last value.
    std::istringstream lines(report_on_output ? run.process.output : FileText(report));
    for (std::string line; std::getline(lines, line);) {
        run.report_text += line + "\n";
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            run.report[line.substr(0, space)] = line.substr(space + 1);
    }
    // A missing output file leaves output empty.
    std::ifstream output_file(out, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(output_file), {});
    // EXPECT rather than ASSERT, so the run is still returned and the caller's checks report too.
    EXPECT_FALSE(run.process.timed_out) << "testhost hung:\n" << run.process.output;
    EXPECT_EQ(run.process.exit_code, 0) << run.process.output;
    return run;
}

HostRun Testhost::RunAbout() {
    constexpr int kWidth = 64, kHeight = 48;
    // A zero-filled 64 x 48 RGB buffer, enough for the host to load the DLL.
    return Run({kRgb8, kWidth, kHeight, Bytes(std::size_t(kWidth) * kHeight * 3),
                "wait-visible frmAbout\nclick btnOK\n", {"--about"}});
}

void TesthostTest::SetUp() {
    const std::string reason = host_.SkipReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
}

void ExpectFinished(const HostRun& run) {
    EXPECT_EQ(ReportValue(run, "run1.selector.start"), "0") << run.process.output;
    EXPECT_EQ(ReportValue(run, "run1.script"), "ok") << run.report_text << run.process.output;
}

void ExpectCancelledAndUnchanged(const HostRun& run, const Bytes& input) {
    // -128 is the value the host reports for "user cancelled"; 0 in ExpectFinished is success.
    EXPECT_EQ(ReportValue(run, "run1.selector.start"), "-128") << run.process.output;
    EXPECT_EQ(ReportValue(run, "run1.script"), "ok") << run.report_text << run.process.output;
    // Compares the whole buffer byte for byte, size included.
    EXPECT_TRUE(run.output == input);
}

void ExpectOkSameAsTool(Testhost& host, const Picture& input, const std::string& script,
                        const std::string& tool, const std::string& tool_args) {
    const HostRun run =
        host.Run({input.mode, input.width, input.height, HostBuffer(input), script});
    ExpectFinished(run);
    ExpectSameAsTool(tool, tool_args, input, run.output);
}

void ExpectSameAsTool(const std::string& tool, const std::string& tool_args,
                      const Picture& input, const Bytes& host_output) {
    // The input file is named by mode only and the result file is shared, so each call overwrites
    // the last; removing the result first keeps an old result from passing when the tool writes
    // nothing.
    const fs::path in_pnm = WineSession::WorkDir() / (std::string(input.mode.name) + ".pnm");
    const fs::path out_pnm = WineSession::WorkDir() / "tool-result.pnm";
    WritePnm(in_pnm, input);
    fs::remove(out_pnm);
    // The tool and both paths are single-quoted for the shell; tool_args stay unquoted so they
    // split into separate arguments.
    const std::string command = "'" + tool + "' " + tool_args + " '" + in_pnm.string() +
                                "' '" + out_pnm.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned> expected = ReadPnm(out_pnm, input);
    // ReadPnm gives an empty vector for a missing, short or differently sized result.
    ASSERT_FALSE(expected.empty());
    const std::vector<unsigned> actual = HostToFile(input.mode, host_output);
    ASSERT_EQ(actual.size(), expected.size());
    std::size_t differing = 0;
    unsigned largest = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        differing += actual[i] != expected[i];
        // The smaller value is subtracted from the larger so the unsigned difference cannot wrap,
        // e.g. 200 and 203 give 3.
        largest = std::max(largest, actual[i] > expected[i] ? actual[i] - expected[i]
                                                            : expected[i] - actual[i]);
    }
    EXPECT_EQ(differing, 0u) << "largest difference " << largest;
    // Compared with the input's file-scale samples; equality would mean the filter left the
    // picture as it was.
    EXPECT_NE(actual, input.samples);  // the filter did something
}

}  // namespace corvex::wine
