// Runs Windows programs of the win64 build under Wine for the integration tests: one private
// prefix and one private X server per test-program run, a time-out on every call.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvex::wine {

struct ProcessResult {
    int exit_code = -1;
    bool timed_out = false;
    std::string log;  // what the program wrote to stdout and stderr
};

// Runs argv with extra environment variables; kills the whole process group after `timeout`.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         std::chrono::seconds timeout);

class WineEnvironment {
public:
    // Folder of the win64 build; empty when not configured.
    static std::filesystem::path Win64Dir();
    // Why the suite cannot run (no testhost.exe, no Wine, no X server), or empty.
    static const std::string& SkipReason();
    // A scratch folder inside this run's prefix.
    static std::filesystem::path WorkDir();
    // "Z:\..." form of a Unix path, as the Windows program sees it.
    static std::string WindowsPath(const std::filesystem::path& path);
    // Runs `wine program args...` in the prefix with the X server and `env`.
    static ProcessResult Wine(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env = {},
                              std::chrono::seconds timeout = std::chrono::seconds(120));
};

}  // namespace corvex::wine
