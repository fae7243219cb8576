// Reading a host's log (Wine's debug channels and the program's own output) for signs that a
// plug-in went wrong inside the host's process.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvex::wine {

// Wine's channels for a host's log that show heap faults (WINEDEBUG's value).
inline constexpr char kHeapChecks[] = "warn+heap";

// Lines of a host's log that show a fault: a heap warning or error, an exception code, an
// unhandled exception or page fault. Wine's "fixme" lines name features Wine lacks (a fresh
// prefix prints some while its devices start) and are not faults of the plug-in.
std::vector<std::string> FaultLines(const std::string& log);

// The first `most` lines, one per line, and how many more there were.
std::string Joined(const std::vector<std::string>& lines, std::size_t most = 12);

}  // namespace corvex::wine
