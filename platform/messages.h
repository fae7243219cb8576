// The user-visible error box and the debugger trace line.
#pragma once

#include <string>
#include <vector>

namespace corvex::platform {

// Text shown when memory runs out, wherever that happens below the plug-in's entry point.
inline constexpr char kOutOfMemoryMessage[] =
    "There is not enough memory to run this filter. Close other programs or use a smaller "
    "image, then try again.";

// Shows a modal error message box with one OK button and waits for it. On POSIX
// (headless) the text is printed to stderr instead. Every text is also recorded, so
// tests can read what the user would have seen.
void ShowErrorMessage(const std::string& text);

// Whether ShowErrorMessage shows its text (the default) or only records it. The
// command-line tool turns showing off: it reports each failure once, in its own words.
void SetErrorMessagesShown(bool shown);
bool ErrorMessagesShown();

// Writes one line to the debugger (Win32) or to stderr when CORVEX_TRACE is set (POSIX).
void DebugOutput(const std::string& line);

// Returns the error texts shown since the last call, oldest first, and forgets them.
std::vector<std::string> TakeShownErrorMessages();

}  // namespace corvex::platform
