#include "cli/progress_bar.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace corvex::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

}  // namespace

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

void CatchInterrupts() { std::signal(SIGINT, OnInterrupt); }

bool Interrupted() { return interrupted != 0; }

ProgressBar::ProgressBar(std::ostream& out, bool enabled, std::string label)
    : out_(out), enabled_(enabled), label_(std::move(label)) {}

void ProgressBar::Report(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (!enabled_ || percent == shown_) return;
    shown_ = percent;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    out_ << '\r' << label_ << " [" << std::string(filled, '#') << std::string(kWidth - filled, ' ')
         << "] " << percent << "%" << std::flush;
}

void ProgressBar::Finish() {
    if (enabled_ && shown_ >= 0) out_ << '\n' << std::flush;
    shown_ = -1;
    enabled_ = false;
}

}  // namespace corvex::cli
