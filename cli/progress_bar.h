// The progress bar the tool draws on stderr while a whole image is processed, and the
// interruption flag (Ctrl+C) that filters see as a cancel request.
#pragma once

#include <ostream>
#include <string>

#include "cli/filter_registry.h"

namespace corvex::cli {

// True when the standard error stream is a terminal.
bool StderrIsTerminal();

// Makes Ctrl+C a cancel request instead of an abrupt end, for the rest of the process.
void CatchInterrupts();
bool Interrupted();

class ProgressBar final : public Progress {
  public:
    // Draws nothing when `enabled` is false; still reports interruptions.
    ProgressBar(std::ostream& out, bool enabled, std::string label);
    ~ProgressBar() override { Finish(); }

    void Report(int percent) override;
    bool Cancelled() const override { return Interrupted(); }

    // Ends the bar's line, if one was drawn.
    void Finish();

  private:
    std::ostream& out_;
    bool enabled_;
    std::string label_;
    int shown_ = -1;
};

}  // namespace corvex::cli
