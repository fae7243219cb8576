// The progress bar the tool draws on stderr while an image is read, processed and written,
// and the interruption flag (Ctrl+C, a termination request) that filters see as a cancel
// request.
#pragma once

#include <ostream>
#include <string>

#include "cli/filter_registry.h"

namespace corvex::cli {

// True when the standard error stream is a terminal.
bool StderrIsTerminal();
// The terminal's width in columns (80 when it cannot be told).
int TerminalColumns();

// Makes Ctrl+C and a termination request (SIGINT, SIGTERM) a cancel request instead of an
// abrupt end, for the rest of the process, and forgets an earlier one.
void CatchInterrupts();
bool Interrupted();
// The exit code of a run stopped by an interruption: 128 plus the signal's number.
int InterruptedExitCode();

class ProgressBar final : public Progress {
  public:
    // Draws nothing when `enabled` is false; still reports interruptions. The bar is one
    // line no wider than `columns`, redrawn in place.
    ProgressBar(std::ostream& out, bool enabled, std::string label, int columns = 80);
    ~ProgressBar() override { Finish(); }

    // Starts a new phase ("reading", the filter's name, "writing") at 0%.
    void SetPhase(std::string label);
    void Report(int percent) override;
    bool Cancelled() const override { return Interrupted(); }

    // Ends the bar's line, if one was drawn.
    void Finish();

  private:
    std::ostream& out_;
    bool enabled_;
    std::string label_;
    int columns_;
    int shown_ = -1;
    std::size_t drawn_ = 0;  // characters on the line
};

}  // namespace corvex::cli
