// One run of a filter DLL in testhost.exe under the session's Wine: the input buffer, the
// script that drives the dialog by widget name, the host's report and output buffer; and the
// comparison of that output with the command-line tool's result on the same picture.
#pragma once

#include <gtest/gtest.h>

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
    // Screenshots of the script's "mark NAME" lines go to shots_dir/<shot_prefix>NAME.png;
    // none are taken when shots_dir is empty. With screenshots the report comes on testhost's
    // output, where the marks are watched for.
    std::filesystem::path shots_dir{};
    std::string shot_prefix{};
    int timeout_seconds = 120;  // testhost's own limit; Wine is given a minute more
    std::map<std::string, std::string> env{};  // added to Wine's variables (WINEDEBUG, ...)
};

// Runs testhost.exe with `plugin` (a path below WineSession::Win64Dir()); files of the run
// are named after `name`. Expects the host to end, with exit code 0, within its time-out.
// With `fresh_settings`, every run starts as the dialog's first start: an OK saves the
// settings in the prefix, and a check box the next script clicks would otherwise start
// checked.
class Testhost {
  public:
    Testhost(std::string name, std::filesystem::path plugin, bool fresh_settings = false);

    // Why the suite cannot run here (no Wine, testhost or DLL); empty when it can.
    std::string SkipReason() const;

    HostRun Run(const HostCall& call);

    // Opens the About box (the host's about selector) and closes it with its OK button; the
    // report then holds the descriptor as the host read it.
    HostRun RunAbout();

  private:
    std::string name_;
    std::filesystem::path plugin_;
    bool fresh_settings_;
    int runs_ = 0;
};

// Script lines that wait until the dialog is idle: the pending preview work done, OK
// enabled and the status window gone.
inline const std::string kWaitIdle =
    "pause 300\n"
    "wait-enabled btnOK 60000\n"
    "wait-hidden frmStatus 60000\n";

// A suite of one filter DLL in testhost.exe, skipped where it cannot run.
class TesthostTest : public ::testing::Test {
  protected:
    TesthostTest(std::string name, std::filesystem::path plugin, bool fresh_settings = false)
        : host_(std::move(name), std::move(plugin), fresh_settings) {}

    void SetUp() override;

    Testhost host_;
};

// The host ran the filter to its end and the script went through.
void ExpectFinished(const HostRun& run);

// The host heard "user cancelled", the script went through and the output buffer stayed as
// `input` was.
void ExpectCancelledAndUnchanged(const HostRun& run, const Bytes& input);

// Runs the DLL on `input` with `script`, which ends with OK, and expects the host to finish
// with the pixels `tool` gives with `tool_args` (see ExpectSameAsTool).
void ExpectOkSameAsTool(Testhost& host, const Picture& input, const std::string& script,
                        const std::string& tool, const std::string& tool_args);

// Runs `tool tool_args IN OUT` on `input` written as PNM and expects the result to equal the
// host's `host_output`, which must differ from the input (the filter did something).
void ExpectSameAsTool(const std::string& tool, const std::string& tool_args,
                      const Picture& input, const Bytes& host_output);

}  // namespace corvex::wine
