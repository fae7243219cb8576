/*
 * Gives the test program a private Wine prefix in a fresh temp folder and a headless X server, and
 * removes both afterwards. The global gtest environment registered at load does the setup before
 * the tests run. When the win64 testhost, wine, wineserver or Xvfb is missing, it records a skip
 * reason instead of failing. RunProcess forks a child into its own process group, captures its
 * stdout and stderr in a temp file, polls for exit and kills the group on time-out. Wine puts the
 * prefix, display and debug variables under the caller's env, so Wine calls depend on SetUp having
 * filled g_prefix and g_display.
 */
#include "tests/wine/wine_environment.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvex::wine {
namespace {

namespace fs = std::filesystem;

// Empty means setup got through every check; SetUp returns at the first failure, so only that
// reason is kept.
std::string g_skip_reason;
fs::path g_prefix;
std::string g_display;
// Stays -1 unless fork succeeds; TearDown only signals a positive pid.
pid_t g_xvfb = -1;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // Empty PATH entries are skipped, so a trailing ':' never tests the current folder.
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Starts Xvfb on a free display it picks itself and reports through a pipe.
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
        // With -displayfd, Xvfb picks a free display and writes its number and a newline to this
        // inherited descriptor.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1280x1024x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the write end here lets read see end-of-file when the child dies without writing,
    // such as exec failing with 127, which leaves number empty.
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

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        const fs::path testhost = WineEnvironment::Win64Dir() / "tools/testhost/testhost.exe";
        if (WineEnvironment::Win64Dir().empty() || !fs::exists(testhost)) {
            g_skip_reason = "no " + testhost.string() +
                            ": build the win64 preset and set CORVEX_WIN64_DIR to its folder";
            return;
        }
        for (const char* program : {"wine", "wineserver", "Xvfb"}) {
            if (!OnPath(program)) {
                g_skip_reason = std::string(program) + " is not installed";
                return;
            }
        }
        // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's path.
        char pattern[] = "/tmp/corvex-wine-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            g_skip_reason = "cannot create a Wine prefix folder";
            return;
        }
        g_prefix = pattern;
        fs::create_directories(WineEnvironment::WorkDir());
        if (!StartXvfb()) {
            g_skip_reason = "Xvfb did not start";
            return;
        }
        // Without a window manager, unmanaged windows keep hidden windows from stalling.
        const ProcessResult reg = WineEnvironment::Wine(
            {"reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"},
            {}, std::chrono::seconds(180));
        // A failed registry write is only logged; the suite still runs.
        if (reg.exit_code != 0) {
            std::fprintf(stderr, "wine reg add failed (%d): %s\n", reg.exit_code,
                         reg.log.c_str());
        }
    }

    void TearDown() override {
        if (!g_prefix.empty()) {
            // Stops the prefix's Wine processes before its folder is deleted.
            RunProcess({"wineserver", "-k"}, {{"WINEPREFIX", g_prefix.string()}},
                       std::chrono::seconds(30));
        }
        if (g_xvfb > 0) {
            kill(g_xvfb, SIGTERM);
            waitpid(g_xvfb, nullptr, 0);
        }
        if (!g_prefix.empty()) {
            // The error_code overload keeps a failed removal from throwing out of TearDown.
            std::error_code ignored;
            fs::remove_all(g_prefix, ignored);
        }
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         std::chrono::seconds timeout) {
    ProcessResult result;
    char log_pattern[] = "/tmp/corvex-wine-log-XXXXXX";
    // If mkstemp fails, the child keeps the parent's output and log stays empty.
    const int log_fd = mkstemp(log_pattern);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (log_fd >= 0) {
            dup2(log_fd, 1);
            dup2(log_fd, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid > 0) {
        // Set in both parent and child, so the group exists before any kill(-pid) whichever
        // process runs first.
        setpgid(pid, pid);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                // A signal death maps to 128 plus the signal, e.g. SIGKILL gives 137.
                result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            // On time-out exit_code keeps its default of -1; killing the group also ends
            // grandchildren such as wineserver helpers.
            if (std::chrono::steady_clock::now() > deadline) {
                result.timed_out = true;
                kill(-pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (log_fd >= 0) {
        close(log_fd);
        std::ifstream in(log_pattern);
        result.log.assign(std::istreambuf_iterator<char>(in), {});
        unlink(log_pattern);
    }
    return result;
}

std::filesystem::path WineEnvironment::Win64Dir() { return CORVEX_WIN64_DIR; }

const std::string& WineEnvironment::SkipReason() { return g_skip_reason; }

std::filesystem::path WineEnvironment::WorkDir() { return g_prefix / "work"; }

std::string WineEnvironment::WindowsPath(const std::filesystem::path& path) {
    // Relative paths resolve against the current folder: /tmp/p/work/a.raw becomes
    // Z:\tmp\p\work\a.raw.
    std::string text = "Z:" + fs::absolute(path).string();
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

ProcessResult WineEnvironment::Wine(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env,
                                    std::chrono::seconds timeout) {
    std::map<std::string, std::string> all{{"WINEPREFIX", g_prefix.string()},
                                           {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                                           {"WINEDEBUG", "-all"},
                                           {"DISPLAY", g_display}};
    // Caller values replace the defaults, e.g. a WINEDEBUG for heap checks.
    for (const auto& [name, value] : env) all[name] = value;
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, all, timeout);
}

}  // namespace corvex::wine
