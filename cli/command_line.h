// corvex FILTER [OPTIONS] INPUT OUTPUT: parses the command line against the filter's
// option table, runs the filter as its dialog's OK (or Preview) button would, and writes
// the result.
//
// Exit codes: 0 success; 2 usage error (unknown filter or option, bad or out-of-range
// value, wrong number of files, unknown output format); 1 any other error (unreadable or
// refused input, failed write, out of memory, interrupted). Every error is one line on
// `err` naming the file or option and the reason.
#pragma once

#include <cstdint>
#include <ostream>

#include "cli/filter_registry.h"

namespace corvex::cli {

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
inline int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    return RunCommandLine(argc, const_cast<const char* const*>(argv), out, err);
}

// The 500 by 500 preview section the preview window settles on when the user drags its
// top-left corner to (left, top) in an image of width by height pixels: it is kept inside
// the image, and an image not larger than the window shows from (0, 0) to its last pixel.
PreviewSection PreviewSectionAt(std::int32_t left, std::int32_t top, std::int32_t width,
                                std::int32_t height);

}  // namespace corvex::cli
