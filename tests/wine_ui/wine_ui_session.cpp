/*
 * Before any test runs, this code creates one Wine prefix in a fresh /tmp folder and starts one
 * private Xvfb display, and it tears both down after the last test. When the demo executable,
 * wine, wineserver or Xvfb is missing, it records a skip reason instead. Wine() runs a program
 * with that prefix and display, sending its output to a numbered log under WorkDir(). While the
 * program runs, the log is reread every 30 ms, and each new "mark NAME" line triggers an `import`
 * screenshot of the root window. The file-scope globals carry the prefix, the display and the Xvfb
 * pid from SetUp through each run to TearDown.
 */
#include "tests/wine_ui/wine_ui_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace corvex::wine_ui {
namespace {

namespace fs = std::filesystem;

// This stays empty unless SetUp returned early, and SkipReason() hands it to the tests.
std::string g_skip_reason;
fs::path g_prefix;
std::string g_display;
// It stays -1 until StartXvfb forks, and TearDown signals it only when it is positive.
pid_t g_xvfb = -1;

// PATH is split on ':' and empty entries are skipped; an unset PATH finds nothing.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// With -displayfd, Xvfb picks a free display number and writes it, ending with a newline, to the
// descriptor whose number is passed as text. Writing "7\n", for example, gives ":7". If exec
// fails, the child exits with 127, the pipe reaches EOF with nothing read, and the function
// returns false.
bool StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    g_xvfb = fork();
    if (g_xvfb == 0) {
        close(fds[0]);
        setpgid(0, 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1600x1024x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must close its copy of the write end, or the read would never see EOF if Xvfb
    // died without writing.
    close(fds[1]);
    if (g_xvfb < 0) return false;
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    g_display = ":" + number;
    return true;
}

// Every '\r' is dropped so that output from Windows programs splits into lines like Unix text; a
// missing file yields empty text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string clean;
    for (char c : text)
        if (c != '\r') clean += c;
    return clean;
}

// Runs argv with `env`, output to `log`; returns the child's pid (process group leader).
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const fs::path& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // These variables are set only in the child after the fork, so the test process's own
        // environment is unchanged.
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // If the log cannot be opened, the child keeps the parent's stdout and stderr.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent also sets the group, so that a kill(-pid) sent before the child runs its own
    // setpgid still reaches the right group.
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

std::map<std::string, std::string> WineEnv() {
    // WINEDEBUG=-all turns off Wine's debug channels, so the log holds mostly the program's own
    // output.
    return {{"WINEPREFIX", g_prefix.string()},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"WINEDEBUG", "-all"},
            {"DISPLAY", g_display}};
}

// Waits for a process, killing its group after the deadline.
int Wait(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& timed_out) {
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > deadline) {
            timed_out = true;
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Each early return in SetUp leaves g_skip_reason set and skips every later step, and TearDown
// copes with that partial state.
class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        const fs::path demo = WineUiSession::Win64Dir() / "tools/uidemo/uidemo.exe";
        if (WineUiSession::Win64Dir().empty() || !fs::exists(demo)) {
            g_skip_reason = "no " + demo.string() +
                            ": build the win64 preset and set CORVEX_WIN64_DIR to its folder";
            return;
        }
        for (const char* program : {"wine", "wineserver", "Xvfb"}) {
            if (!OnPath(program)) {
                g_skip_reason = std::string(program) + " is not installed";
                return;
            }
        }
        // mkdtemp rewrites the XXXXXX in place, so afterwards the pattern holds the name of the
        // created folder.
        char pattern[] = "/tmp/corvex-wine-ui-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            g_skip_reason = "no temporary folder";
            return;
        }
        g_prefix = pattern;
        // WorkDir() is built from g_prefix, so this line must come after the assignment above.
        fs::create_directories(WineUiSession::WorkDir());
        fs::create_directories(WineUiSession::ShotsDir());
        if (!StartXvfb()) {
            g_skip_reason = "Xvfb did not start";
            return;
        }
        // Without a window manager, unmanaged windows keep hidden windows from stalling.
        if (!WineUiSession::SetRegistry("HKCU\\Software\\Wine\\X11 Driver", "Managed", "REG_SZ",
                                        "N"))
            std::fprintf(stderr, "could not set the X11 driver's Managed value\n");
    }

    // `wineserver -k` ends the prefix's server and its processes before the folder is deleted,
    // with up to 30 s allowed.
    void TearDown() override {
        if (!g_prefix.empty()) {
            std::map<std::string, std::string> env{{"WINEPREFIX", g_prefix.string()}};
            bool timed_out = false;
            const pid_t pid = Spawn({"wineserver", "-k"}, env, "/dev/null");
            if (pid > 0)
                Wait(pid, std::chrono::steady_clock::now() + std::chrono::seconds(30), timed_out);
        }
        if (g_xvfb > 0) {
            kill(g_xvfb, SIGTERM);
            waitpid(g_xvfb, nullptr, 0);
        }
        if (!g_prefix.empty()) {
            std::error_code ignored;
            fs::remove_all(g_prefix, ignored);
        }
    }
};

// googletest takes ownership of the environment, and static initialisation registers it before the
// tests run.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

const std::string& WineUiSession::SkipReason() { return g_skip_reason; }
fs::path WineUiSession::Win64Dir() { return CORVEX_WIN64_DIR; }
fs::path WineUiSession::WorkDir() { return g_prefix / "work"; }
fs::path WineUiSession::ShotsDir() { return CORVEX_SHOTS_DIR; }

std::string WineUiSession::WindowsPath(const fs::path& path) {
    // Wine's Z: drive maps the Unix root, so /tmp/a/b.txt becomes Z:\tmp\a\b.txt; a relative path
    // is first resolved against the current directory.
    std::string text = "Z:" + fs::absolute(path).string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

ProgramRun WineUiSession::Wine(const std::vector<std::string>& args, const std::string& shot_prefix,
                               std::chrono::seconds timeout,
                               const std::map<std::string, std::string>& env) {
    ProgramRun run;
    // The counter persists across calls, so every run gets its own log (run1.log, run2.log, and so
    // on) and earlier logs remain.
    static int runs = 0;
    const fs::path log = WorkDir() / ("run" + std::to_string(++runs) + ".log");
    std::map<std::string, std::string> all = WineEnv();
    // Values passed by the caller override the defaults, DISPLAY included.
    for (const auto& [name, value] : env) all[name] = value;
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = Spawn(argv, all, log);
    if (pid < 0) return run;

    // Watch the output for marks while the program runs; it pauses after each one.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::set<std::string> shot;
    int status = 0;
    for (;;) {
        const bool ended = waitpid(pid, &status, WNOHANG) == pid;
        // The whole log is reread on each pass, and `shot` makes sure each mark name is captured
        // only once. Once the process has ended, marks not yet shot are skipped.
        std::istringstream lines(ReadFile(log));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("mark ", 0) != 0 || ended) continue;
            const std::string name = line.substr(5);
            if (!shot.insert(name).second) continue;
            // For example, the prefix "dlg_" with the mark "open" gives ShotsDir()/dlg_open.png.
            const fs::path png = ShotsDir() / (shot_prefix + name + ".png");
            bool import_timed_out = false;
            const pid_t import = Spawn({"import", "-window", "root", png.string()},
                                       {{"DISPLAY", g_display}}, WorkDir() / "import.log");
            if (import > 0)
                Wait(import, std::chrono::steady_clock::now() + std::chrono::seconds(20),
                     import_timed_out);
            // A failed or timed-out import leaves its PNG out of the list without raising an
            // error.
            if (fs::exists(png)) run.screenshots.push_back(png.string());
        }
        if (ended) {
            run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            run.timed_out = true;
            kill(-pid, SIGKILL);
            // On a timeout, exit_code stays -1.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    run.output = ReadFile(log);
    return run;
}

bool WineUiSession::SetRegistry(const std::string& key, const std::string& value,
                                const std::string& type, const std::string& data) {
    // The /f flag makes reg overwrite without asking. SetUp calls this as the first Wine run in
    // the fresh prefix, which is why the timeout is long.
    const ProgramRun run = Wine({"reg", "add", key, "/v", value, "/t", type, "/d", data, "/f"}, "",
                                std::chrono::seconds(180));
    return !run.timed_out && run.exit_code == 0;
}

}  // namespace corvex::wine_ui
