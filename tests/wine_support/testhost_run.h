// One run of a filter DLL in testhost.exe under the session's Wine: the input buffer, the
// script that drives the dialog by widget name, the host's report and output buffer; and the
// comparison of that output with the command-line tool's result on the same picture.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/wine_support/host_picture.h"
#include "tests/wine_support/wine_session.h"

namespace corvex::wine {

struct HostRun {
    ProgramRun process;
    std::map<std::string, std::string> report;  // "key value" lines of the host's report
    std::string report_text;                    // the whole report, to show with a failure
    Bytes output;
};

struct HostCall {
    Mode mode;
    int width;
    int height;
    Bytes input;
    std::string script;
    std::vector<std::string> extra{};  // further testhost.exe arguments
};

// Runs testhost.exe with `plugin` (a path below WineSession::Win64Dir()); files of the run
// are named after `name`. Expects the host to end, with exit code 0, within its time-out.
class Testhost {
  public:
    Testhost(std::string name, std::filesystem::path plugin);

    // Why the suite cannot run here (no Wine, testhost or DLL); empty when it can.
    std::string SkipReason() const;

    HostRun Run(const HostCall& call);

  private:
    std::string name_;
    std::filesystem::path plugin_;
    int runs_ = 0;
};

// Runs `tool tool_args IN OUT` on `input` written as PNM and expects the result to equal the
// host's `host_output`, which must differ from the input (the filter did something).
void ExpectSameAsTool(const std::string& tool, const std::string& tool_args,
                      const Picture& input, const Bytes& host_output);

}  // namespace corvex::wine
