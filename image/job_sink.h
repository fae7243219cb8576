// How an engine reports while it works, without knowing who listens.
//
// The dialog's worker thread posts each report to the plug-in's forms; the command-line
// tool draws a progress bar; tests record the sequence. Engines never block on a sink.
#pragma once

#include <cstdint>

namespace corvex {

class JobSink {
  public:
    virtual ~JobSink() = default;

    // A message for the dialogs: number (0x8000 and up), and its two parameters.
    virtual void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) = 0;

    // True once the job has been asked to stop; engines check it where they may stop.
    virtual bool Terminated() const = 0;
};

// A sink that drops every report and never asks to stop.
class NullJobSink final : public JobSink {
  public:
    void Post(std::uint32_t, std::intptr_t, std::intptr_t) override {}
    bool Terminated() const override { return false; }
};

}  // namespace corvex
