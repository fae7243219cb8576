// Controls of the headless backend (platform/posix) for tests: the simulated screen, the
// DPI of forms, tasks run inside a modal loop, and what the peers were told.
// Only the headless backend implements these; Win32 builds never include this header.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/ui_backend.h"

namespace corvex::platform::headless {

// The simulated primary monitor (default 1920 x 1080 at 96 DPI). The DPI is
// also what newly created forms report until SetFormDpi says otherwise.
void SetScreen(std::int32_t width, std::int32_t height, std::int32_t dpi);

// The simulated work area; SetScreen resets it to the whole screen.
void SetWorkArea(const Bounds& area);

// Changes the DPI a form reports and tells its client (as a move to another monitor).
void SetFormDpi(NativePeer& form, std::int32_t dpi);

// Queues a task for the calling thread's queue; it runs, in order with posted messages,
// from ProcessMessages or a modal loop on this thread. Tests use it to act while a form
// is shown modally.
void PostTask(std::function<void()> task);

// Number of messages and tasks waiting in the calling thread's queue.
std::size_t PendingMessages();

// The client a peer reports to: tests act as the user through it (click, type, drag).
PeerClient& ClientOf(NativePeer& peer);

// A modal loop that has processed nothing for this long gives up and returns, so that a
// test whose dialog never closes fails instead of hanging (default 20 s).
void SetModalIdleTimeout(std::chrono::milliseconds timeout);

// How often a peer was told about a change of `field`, and whether it is shown modally.
std::int32_t UpdateCount(const NativePeer& peer, StateField field);
bool InModalLoop(const NativePeer& form);

}  // namespace corvex::platform::headless
