/*
 * Holds one Wine session per test-program run in g_session. The first SkipReason call that finds
 * its program checks for wine, wineserver and Xvfb, makes a private prefix under /tmp, starts Xvfb
 * on a display it picks itself and sets the X11 driver's Managed value; later calls only return
 * the stored reason. Wine starts each program in its own process group, with stdout and stderr in
 * a numbered log in WorkDir, and polls until it ends or the deadline kills the group. With a
 * screenshot folder, the same loop rereads the log for "mark NAME" lines and captures the root
 * window with ImageMagick's import. A gtest global environment stops the wineserver and Xvfb and
 * removes the prefix after all tests.
 */
#include "tests/wine_support/wine_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace corvex::wine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// started is set once Start has been tried, so a failed start is never retried; skip_reason is
// empty when programs can run; xvfb is -1 while no server runs.
struct Session {
    bool started = false;
    std::string skip_reason;
    fs::path prefix;
    std::string display;
    pid_t xvfb = -1;
};

Session g_session;

// Empty PATH entries are skipped; X_OK requires the file to be executable.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// Runs argv with `env` added, stdout and stderr to `log`, in a process group of its own;
// returns its pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const fs::path& log, long long address_space_limit_mb = 0) {
    // setpgid runs in both child and parent, so the group exists whichever runs first, and Kill's
    // signal to -pid cannot miss it.
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (address_space_limit_mb > 0) {
            // Megabytes shifted by 20 give bytes, e.g. 512 gives 536870912, used as both soft and
            // hard limit.
            const rlimit limit{static_cast<rlim_t>(address_space_limit_mb) << 20,
                               static_cast<rlim_t>(address_space_limit_mb) << 20};
            setrlimit(RLIMIT_AS, &limit);
        }
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // If the log cannot be opened, the child keeps the test program's stdout and stderr.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // An exec failure ends the child with 127, which Wait returns as its exit code.
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

int ExitCode(int status) {
    // A death by signal becomes 128 plus the signal, as shells report it, e.g. SIGKILL (9) gives
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether `pid` has ended, with its exit code; does not block.
bool Ended(pid_t pid, int& exit_code) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the process still runs.
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    exit_code = ExitCode(status);
    return true;
}

// Kills the process group of `pid` and reaps it.
void Kill(pid_t pid) {
    // The negative pid signals the whole group, so processes Wine started die too; only `pid`
    // itself is reaped.
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Waits for `pid`, killing its group after the deadline (exit code -1, timed_out set).
int Wait(pid_t pid, Clock::time_point deadline, bool& timed_out) {
    // Polls every 20 ms; the end is checked before the deadline, so a process that has ended is
    // never reported as timed out.
    for (int exit_code = -1;; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        if (Ended(pid, exit_code)) return exit_code;
        if (Clock::now() > deadline) {
            timed_out = true;
            Kill(pid);
            return -1;
        }
    }
}

// Runs a native helper program to its end or the time-out.
bool RunNative(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const fs::path& log, std::chrono::seconds timeout) {
    const pid_t pid = Spawn(argv, env, log);
    if (pid < 0) return false;
    bool timed_out = false;
    // True only for exit code 0; a time-out returns -1 and so false.
    return Wait(pid, Clock::now() + timeout, timed_out) == 0;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Every '\r' is dropped, so Windows line endings read as plain lines.
    std::erase(text, '\r');
    return text;
}

// Starts Xvfb on a free display it picks itself and reports through a pipe.
bool StartXvfb() {
    // With -displayfd, Xvfb writes the display number it chose, then a newline, to the pipe's
    // write end.
    int fds[2];
    if (pipe(fds) != 0) return false;
    g_session.xvfb = fork();
    if (g_session.xvfb == 0) {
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
    // The parent closes its write end so a read sees end of file if Xvfb exits without writing.
    close(fds[1]);
    // After a failed fork xvfb stays -1, which TearDown's check skips.
    if (g_session.xvfb < 0) {
        close(fds[0]);
        return false;
    }
    setpgid(g_session.xvfb, g_session.xvfb);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    pollfd poll_fd{fds[0], POLLIN, 0};
    // Reads one character at a time in 200 ms polls for up to 30 s; a newline, end of file or read
    // error ends it, e.g. "1\n" gives display ":1".
    for (char c = 0; Clock::now() < deadline;) {
        if (poll(&poll_fd, 1, 200) <= 0) continue;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // When no number came, the server's pid stays in g_session, so TearDown still ends it.
    if (number.empty()) return false;
    g_session.display = ":" + number;
    return true;
}

std::string Start() {
    for (const char* program : {"wine", "wineserver", "Xvfb"})
        if (!OnPath(program)) return std::string(program) + " is not installed";
    char pattern[] = "/tmp/corvex-wine-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder's path.
    if (mkdtemp(pattern) == nullptr) return "cannot create a Wine prefix folder";
    g_session.prefix = pattern;
    // Created before any Wine call, since each call writes its log there.
    fs::create_directories(WineSession::WorkDir());
    if (!StartXvfb()) return "Xvfb did not start";
    // Without a window manager, unmanaged windows keep hidden windows from stalling.
    if (!WineSession::SetRegistry("HKCU\\Software\\Wine\\X11 Driver", "Managed", "REG_SZ", "N"))
        std::fprintf(stderr, "could not set the X11 driver's Managed value\n");
    return {};
}

// Ends the session at the end of the test program: wineserver, X server, prefix.
class Environment : public ::testing::Environment {
  public:
    // wineserver -k first ends the prefix's Wine processes, then Xvfb gets SIGTERM, with its group
    // killed after 10 s, and the prefix is removed last.
    void TearDown() override {
        if (!g_session.prefix.empty())
            RunNative({"wineserver", "-k"}, {{"WINEPREFIX", g_session.prefix.string()}},
                      "/dev/null", std::chrono::seconds(30));
        if (g_session.xvfb > 0) {
            kill(g_session.xvfb, SIGTERM);
            bool timed_out = false;
            Wait(g_session.xvfb, Clock::now() + std::chrono::seconds(10), timed_out);
            g_session.xvfb = -1;
        }
        if (!g_session.prefix.empty()) {
            std::error_code ignored;
            fs::remove_all(g_session.prefix, ignored);
            g_session.prefix.clear();
        }
    }
};

// Registered at static initialisation; gtest owns the object and calls TearDown after all tests,
// even when no test started the session, in which case each step is skipped.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

fs::path WineSession::Win64Dir() { return CORVEX_WIN64_DIR; }

std::string WineSession::SkipReason(const fs::path& program) {
    const fs::path path = Win64Dir() / program;
    // Checked before starting the session, so a missing program never starts Xvfb or Wine.
    if (Win64Dir().empty() || !fs::exists(path))
        return "no " + path.string() +
               ": build the win64 preset and set CORVEX_WIN64_DIR to its folder";
    if (!g_session.started) {
        g_session.started = true;
        g_session.skip_reason = Start();
    }
    return g_session.skip_reason;
}

fs::path WineSession::PrefixDir() { return g_session.prefix; }

fs::path WineSession::WorkDir() { return g_session.prefix / "work"; }

std::string WineSession::WindowsPath(const fs::path& path) {
    // Wine's Z: drive maps the Unix root; the path is made absolute first, e.g. /tmp/a/b becomes
    // Z:\tmp\a\b.
    std::string text = "Z:" + fs::absolute(path).string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

ProgramRun WineSession::Wine(const std::vector<std::string>& args, const RunOptions& options) {
    ProgramRun run;
    // One counter for all calls gives each run its own log: run1.log, run2.log and so on.
    static int runs = 0;
    const fs::path log = WorkDir() / ("run" + std::to_string(++runs) + ".log");
    // options.env overrides these, e.g. a test's own WINEDEBUG; the empty WINEDLLOVERRIDES value
    // disables mscoree and mshtml.
    std::map<std::string, std::string> env{{"WINEPREFIX", g_session.prefix.string()},
                                           {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                                           {"WINEDEBUG", "-all"},
                                           {"DISPLAY", g_session.display}};
    for (const auto& [name, value] : options.env) env[name] = value;
    std::vector<std::string> argv{"wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = Spawn(argv, env, log, options.address_space_limit_mb);
    // If fork fails, the run comes back with exit code -1, timed_out false and empty output.
    if (pid < 0) return run;

    const auto deadline = Clock::now() + options.timeout;
    if (options.shots_dir.empty()) {
        run.exit_code = Wait(pid, deadline, run.timed_out);
    } else {
        // Watch the output for marks while the program runs; it pauses after each one.
        fs::create_directories(options.shots_dir);
        std::set<std::string> shot;
        for (;; std::this_thread::sleep_for(std::chrono::milliseconds(30))) {
            // Checking for the end before reading means that once the process has ended no further
            // marks are handled; the final output is read after the loop.
            const bool ended = Ended(pid, run.exit_code);
            std::istringstream lines(ended ? std::string() : ReadText(log));
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("mark ", 0) != 0) continue;
                const std::string name = line.substr(5);
                // The whole log is reread every 30 ms, so the set makes each mark name give one
                // screenshot only, even when printed twice.
                if (!shot.insert(name).second) continue;
                const fs::path png = options.shots_dir / (options.shot_prefix + name + ".png");
                // import runs to its end here while the program pauses after its mark.
                RunNative({"import", "-window", "root", png.string()},
                          {{"DISPLAY", g_session.display}}, WorkDir() / "import.log",
                          std::chrono::seconds(20));
                // Only PNGs that were actually written are listed.
                if (fs::exists(png)) run.screenshots.push_back(png.string());
            }
            if (ended) break;
            // The deadline also covers time spent taking screenshots.
            if (Clock::now() > deadline) {
                run.timed_out = true;
                run.exit_code = -1;
                Kill(pid);
                break;
            }
        }
    }
    run.output = ReadText(log);
    return run;
}

bool WineSession::SetRegistry(const std::string& key, const std::string& value,
                              const std::string& type, const std::string& data) {
    // /f overwrites an existing value without asking; the long time-out allows for Wine setting up
    // the new prefix on its first call.
    const ProgramRun run = Wine({"reg", "add", key, "/v", value, "/t", type, "/d", data, "/f"},
                                {.timeout = std::chrono::seconds(180)});
    return !run.timed_out && run.exit_code == 0;
}

}  // namespace corvex::wine
