/*
 * Draws a single-line percentage bar on a stream and turns SIGINT and SIGTERM into a flag that the
 * bar reports as cancellation. The signal handler only stores the signal number, and Interrupted,
 * Cancelled and the exit code all read that one flag, so CatchInterrupts must run first for the
 * flag ever to be set.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace corvex::cli {
namespace {

volatile std::sig_atomic_t interrupt_signal = 0;

// It only stores into a sig_atomic_t, which is the kind of work a signal handler may do.
extern "C" void OnInterrupt(int signal_number) { interrupt_signal = signal_number; }

}  // namespace

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

int TerminalColumns() {
#ifndef _WIN32
    winsize size{};
    // The terminal's own width comes first, then COLUMNS, then 80.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    if (const char* columns = std::getenv("COLUMNS")) {
        const int n = std::atoi(columns);
        if (n > 0) return n;
    }
    return 80;
}

void CatchInterrupts() {
    interrupt_signal = 0;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() { return interrupt_signal != 0; }

// Falls back to SIGINT when no signal arrived, so SIGINT (2) gives 130.
int InterruptedExitCode() { return 128 + (interrupt_signal != 0 ? interrupt_signal : SIGINT); }

ProgressBar::ProgressBar(std::ostream& out, bool enabled, std::string label, int columns)
    : out_(out), enabled_(enabled), label_(std::move(label)), columns_(std::max(columns, 2)) {}

void ProgressBar::SetPhase(std::string label) {
    label_ = std::move(label);
    shown_ = -1;
    Report(0);
}

void ProgressBar::Report(int percent) {
    percent = std::clamp(percent, 0, 100);
    // A repeat of the percentage already shown is skipped, so frequent reports cost nothing.
    if (!enabled_ || percent == shown_) return;
    shown_ = percent;
    // "label [#####     ] 42%", one column short of the width so the line never wraps.
    const std::string number = " " + std::to_string(percent) + "%";
    const int room = columns_ - 1;
    std::string line = label_;
    // This is the width left for the bar after the label, the number and " []". With 80 columns,
    // "reading" and " 42%" give 79 - 11 - 3 = 65 cells, 27 of them filled. Below 5 cells the bar
    // is left out.
    const int bar = room - static_cast<int>(line.size() + number.size()) - 3;
    if (bar >= 5) {
        const int filled = percent * bar / 100;
        line += " [" + std::string(filled, '#') + std::string(bar - filled, ' ') + "]";
    }
    line += number;
    // A line that is too long loses its start, which keeps the percentage visible.
    if (static_cast<int>(line.size()) > room) line.erase(0, line.size() - room);
    const std::size_t length = line.size();
    // Spaces cover whatever a longer previous line left behind after the carriage return.
    if (length < drawn_) line += std::string(drawn_ - length, ' ');
    drawn_ = length;
    out_ << '\r' << line << std::flush;
}

void ProgressBar::Finish() {
    if (enabled_ && drawn_ > 0) out_ << '\n' << std::flush;
    drawn_ = 0;
    shown_ = -1;
    enabled_ = false;
}

}  // namespace corvex::cli
