// One Wine prefix and one private X server for the dialog tests, and a way to run a Windows
// program in them while watching its output: each "mark NAME" line it prints is answered
// with a screenshot of the whole screen, NAME.png, taken while the program waits.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvex::wine_ui {

struct ProgramRun {
    int exit_code = -1;
    bool timed_out = false;
    std::string output;                    // stdout and stderr, '\r' removed
    std::vector<std::string> screenshots;  // paths of the PNGs taken, in order
};

class WineUiSession {
  public:
    // Why the suite cannot run here, or empty.
    static const std::string& SkipReason();
    static std::filesystem::path Win64Dir();
    static std::filesystem::path WorkDir();
    static std::filesystem::path ShotsDir();
    static std::string WindowsPath(const std::filesystem::path& path);

    // Runs `wine args...`; screenshots go to ShotsDir()/<prefix><mark>.png.
    static ProgramRun Wine(const std::vector<std::string>& args, const std::string& shot_prefix,
                           std::chrono::seconds timeout = std::chrono::seconds(120),
                           const std::map<std::string, std::string>& env = {});

    // Sets a value in the prefix's registry (`wine reg add`).
    static bool SetRegistry(const std::string& key, const std::string& value,
                            const std::string& type, const std::string& data);
};

}  // namespace corvex::wine_ui
