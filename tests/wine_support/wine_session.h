// Runs Windows programs of the win64 build under Wine for the integration tests: one private
// prefix and one private X server per test-program run, started on first use and removed at
// the end; a time-out on every call; each "mark NAME" line a program prints can be answered
// with a screenshot of the whole screen, taken while the program waits.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvex::wine {

struct ProgramRun {
    int exit_code = -1;
    bool timed_out = false;
    std::string output;                    // stdout and stderr, '\r' removed
    std::vector<std::string> screenshots;  // paths of the PNGs taken, in order
};

struct RunOptions {
    std::chrono::seconds timeout{120};
    std::map<std::string, std::string> env{};  // added to Wine's own variables
    // Screenshots of "mark NAME" lines go to shots_dir/<shot_prefix>NAME.png; none are taken
    // when shots_dir is empty.
    std::filesystem::path shots_dir{};
    std::string shot_prefix{};
    // When > 0, the program's address space is limited to this many MB (its own
    // reservations then fill a known amount, see testhost's --scarce-memory).
    long long address_space_limit_mb = 0;
};

class WineSession {
  public:
    // Folder of the win64 build; empty when not configured.
    static std::filesystem::path Win64Dir();
    // Why `program` (relative to Win64Dir()) cannot be run here: not built, no Wine, no X
    // server; empty when it can. The first call that finds the program starts the session.
    static std::string SkipReason(
        const std::filesystem::path& program = "tools/testhost/testhost.exe");
    // The session's Wine prefix, and a scratch folder inside it.
    static std::filesystem::path PrefixDir();
    static std::filesystem::path WorkDir();
    // "Z:\..." form of a Unix path, as the Windows program sees it.
    static std::string WindowsPath(const std::filesystem::path& path);

    // Runs `wine args...` in the prefix with the session's X server; the program's whole
    // process group is killed after options.timeout.
    static ProgramRun Wine(const std::vector<std::string>& args, const RunOptions& options = {});

    // Sets a value in the prefix's registry (`wine reg add`).
    static bool SetRegistry(const std::string& key, const std::string& value,
                            const std::string& type, const std::string& data);
};

}  // namespace corvex::wine
