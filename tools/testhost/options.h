// Command-line options of testhost.exe (the full list is in main.cpp and --help).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/filter_record.h"

namespace corvex::testhost {

enum class RowLayout {
    kTight,        // rows packed back to back, usually not 4-byte aligned
    kPadded,       // padded rows, outRowBytes different from inRowBytes
    kPaddedNoOut,  // padded rows, outRowBytes left 0 (output laid out like the input)
    kOddPadded,    // rows padded by an odd number of bytes and buffers starting on an odd
                   // address (16-bit samples unaligned), outRowBytes different from inRowBytes
};

struct Options {
    std::string plugin;                 // path of the .8bf
    std::int32_t image_mode = host::kModeRGBColor;
    int width = 7;
    int height = 5;
    std::optional<host::Rect16> filter_rect;  // default: the whole image
    std::int16_t filter_case = 1;
    RowLayout rows = RowLayout::kTight;
    std::string input;                  // raw file, tightly packed; empty: generated pattern
    std::string output;                 // raw file written after the last run
    std::string report;                 // report file; empty: standard output
    int repeat = 1;                     // runs, the DLL unloaded and loaded again between them
    int passes = 1;                     // filter runs in each run, the DLL staying loaded
    bool about = false;                 // call the About selector only
    bool continue_after_error = false;  // call continue and finish even after a failed start
    std::int16_t advance_state_result = 0;  // error the host's advanceState answers with
    bool null_buffers = false;          // advanceState grants the request without buffers
    // When > 0: once advanceState has granted the buffers, all free address space but a hole
    // of this many MB is reserved until start returns (a host short of memory).
    int scarce_memory_mb = 0;
    bool press_ok = true;               // close the plug-in's message boxes with OK
    int timeout_seconds = 60;           // the whole program ends with exit code 3 after this
    // Reserved for a later dialog driver: a script that finds the plug-in's controls by their
    // widget names and operates them. Parsed here; the driver plugs into DialogWatcher.
    std::string script;
};

// Parses argv (UTF-8). On failure returns nullopt and sets `error`; `--help` sets `help`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error,
                                    bool& help);

extern const char kUsage[];

}  // namespace corvex::testhost
