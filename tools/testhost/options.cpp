/*
 * Turns testhost's command-line words into an Options value, and supplies the usage text printed
 * for --help. ParseOptions walks the arguments once, left to right. Each option either sets a flag
 * or takes the next word as its value through shared lambdas, and the small parsers in the
 * anonymous namespace check that value. Any bad word stops parsing with a message in `error`.
 * Options not given keep the defaults set in the Options declaration, and only --plugin must be
 * given.
 */
#include "tools/testhost/options.h"

#include <charconv>
#include <cstdlib>
#include <map>

namespace corvex::testhost {

// A raw string literal, so its line breaks and alignment print exactly as written.
const char kUsage[] = R"(testhost.exe: loads a filter plug-in the way a host editor does and reports what it did.

Usage: testhost.exe --plugin FILE.8bf [options]

  --plugin FILE        the plug-in DLL to load (required)
  --mode M             gray8 | gray16 | rgb8 | rgb16 | a raw imageMode number
                       (numbers other than 1, 3, 10, 11 test refusals; default rgb8)
  --width N --height N image size in pixels (default 7 x 5)
  --rect T,L,B,R       filterRect (default: the whole image)
  --filter-case N      filterCase value (default 1; 0 and -1 are what some hosts pass)
  --rows LAYOUT        tight | padded | padded-no-out | odd (default tight)
                       padded: inRowBytes and outRowBytes padded differently;
                       padded-no-out: padded rows, outRowBytes left 0;
                       odd: rows padded by 1 (input) and 3 (output) bytes, both
                       buffers starting on an odd address
  --input FILE         raw input image, rows tightly packed, planes interleaved,
                       16-bit samples little-endian 0..32768 (default: a generated pattern)
  --output FILE        raw result image after the last run, same layout as --input
  --report FILE        report file (default: standard output)
  --repeat N           runs, unloading and loading the DLL between them (default 1)
  --passes N           whole filter runs (selectors and script) per run, the DLL staying
                       loaded, as a host repeats a filter (default 1; keys of pass K > 1
                       start with runN.passK.)
  --about              call the About selector only
  --continue-after-error  call continue and finish even when start failed
  --advance-state-error N advanceState answers with this error
  --null-buffers       advanceState succeeds but leaves inData and outData null
  --scarce-memory MB   after advanceState, leave the plug-in only MB of free address space
                       until start returns
  --no-press-ok        leave the plug-in's message boxes open
  --timeout SECONDS    end with exit code 3 after this long (default 60)
  --script ACTIONS     drive the plug-in's dialog by widget name ("@file" reads a file;
                       actions in tools/testhost/ui_script.h), once per run
  --help               this text

Exit codes: 0 the runs completed (see the report for the plug-in's results), 1 bad options,
2 the plug-in could not be loaded, 3 time-out.
)";

namespace {

// Accepts only a whole decimal integer, or a hexadecimal one after "0x" or "0X". from_chars
// rejects leading spaces and a leading '+'. An empty text, trailing characters or a value outside
// long long all return false.
bool ToInt(const std::string& text, long long& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    int base = 10;
    // The prefix counts only when digits follow it. A bare "0x" is parsed as decimal, stops at the
    // 'x', and fails the end check.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // Requiring ptr == end rejects partial parses such as "12px", which from_chars alone would
    // accept as 12.
    return ec == std::errc() && ptr == end;
}

// Narrows through ToInt, so "0x7FFF" (32767) fits, while "40000" or "-32769" return false and
// leave `out` unchanged.
bool ToInt16(const std::string& text, std::int16_t& out) {
    long long v = 0;
    if (!ToInt(text, v) || v < -32768 || v > 32767) return false;
    out = static_cast<std::int16_t>(v);
    return true;
}

// The four names are tried first. Any other text must be an integer that fits int32_t, so a mode
// number the host does not know can still be passed through.
bool ParseMode(const std::string& text, std::int32_t& mode) {
    static const std::map<std::string, std::int32_t> kNamed{{"gray8", host::kModeGrayScale},
                                                           {"gray16", host::kModeGray16},
                                                           {"rgb8", host::kModeRGBColor},
                                                           {"rgb16", host::kModeRGB48}};
    if (auto it = kNamed.find(text); it != kNamed.end()) {
        mode = it->second;
        return true;
    }
    long long v = 0;
    if (!ToInt(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    mode = static_cast<std::int32_t>(v);
    return true;
}

// Expects exactly four 16-bit integers separated by commas, stored into the rectangle in the order
// given. For "0,0,5,7", v becomes {0, 0, 5, 7}. An empty part such as "1,,3,4" fails in ToInt16.
bool ParseRect(const std::string& text, host::Rect16& rect) {
    std::int16_t v[4];
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', pos);
        const std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos
                                                                             : comma - pos);
        if (!ToInt16(part, v[i])) return false;
        // A comma must follow each of the first three parts and must not follow the fourth. So
        // "1,2,3" fails at i = 2 (no comma), and "1,2,3,4,5" fails at i = 3 (a comma remains).
        if ((comma == std::string::npos) != (i == 3)) return false;
        // After the fourth part comma is npos and this wraps around to 0. That is harmless,
        // because the loop ends there.
        pos = comma + 1;
    }
    rect = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace

// On success returns the filled Options. On nullopt, `help` tells a --help request (error left
// untouched) apart from a failure described in `error`. An option given twice keeps its last
// value.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error,
                                    bool& help) {
    Options o;
    help = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the following word by advancing the loop index, so the value is never read as
        // an option, even when it starts with "--".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Reads a value and checks it against an inclusive range. For example, "--repeat 0" fails
        // the 1..1000 range with "--repeat: bad number '0'".
        auto number = [&](long long lo, long long hi, long long& out) {
            std::string text;
            if (!value(text)) return false;
            if (!ToInt(text, out) || out < lo || out > hi) {
                error = a + ": bad number '" + text + "'";
                return false;
            }
            return true;
        };
        std::string text;
        long long n = 0;
        // Stops at once, so words after --help are never checked.
        if (a == "--help" || a == "-h") {
            help = true;
            return std::nullopt;
        } else if (a == "--plugin") {
            if (!value(o.plugin)) return std::nullopt;
        } else if (a == "--mode") {
            if (!value(text)) return std::nullopt;
            if (!ParseMode(text, o.image_mode)) {
                error = "--mode: unknown mode '" + text + "'";
                return std::nullopt;
            }
        } else if (a == "--width" || a == "--height") {
            // The inclusive range 1..30000 keeps the size positive.
            if (!number(1, 30000, n)) return std::nullopt;
            (a == "--width" ? o.width : o.height) = static_cast<int>(n);
        } else if (a == "--rect") {
            host::Rect16 r;
            if (!value(text)) return std::nullopt;
            if (!ParseRect(text, r)) {
                error = "--rect wants top,left,bottom,right";
                return std::nullopt;
            }
            // Set only when --rect is given. An empty filter_rect means the whole image.
            o.filter_rect = r;
        } else if (a == "--filter-case") {
            if (!number(-32768, 32767, n)) return std::nullopt;
            o.filter_case = static_cast<std::int16_t>(n);
        } else if (a == "--rows") {
            if (!value(text)) return std::nullopt;
            if (text == "tight") o.rows = RowLayout::kTight;
            else if (text == "padded") o.rows = RowLayout::kPadded;
            else if (text == "padded-no-out") o.rows = RowLayout::kPaddedNoOut;
            else if (text == "odd") o.rows = RowLayout::kOddPadded;
            else {
                error = "--rows: unknown layout '" + text + "'";
                return std::nullopt;
            }
        } else if (a == "--input") {
            if (!value(o.input)) return std::nullopt;
        } else if (a == "--output") {
            if (!value(o.output)) return std::nullopt;
        } else if (a == "--report") {
            if (!value(o.report)) return std::nullopt;
        } else if (a == "--repeat") {
            if (!number(1, 1000, n)) return std::nullopt;
            o.repeat = static_cast<int>(n);
        } else if (a == "--passes") {
            if (!number(1, 100, n)) return std::nullopt;
            o.passes = static_cast<int>(n);
        } else if (a == "--about") {
            o.about = true;
        } else if (a == "--continue-after-error") {
            o.continue_after_error = true;
        } else if (a == "--advance-state-error") {
            if (!number(-32768, 32767, n)) return std::nullopt;
            o.advance_state_result = static_cast<std::int16_t>(n);
        } else if (a == "--null-buffers") {
            o.null_buffers = true;
        } else if (a == "--scarce-memory") {
            // Upper bound 1 << 20 MB, that is 1048576 MB.
            if (!number(1, 1 << 20, n)) return std::nullopt;
            o.scarce_memory_mb = static_cast<int>(n);
        } else if (a == "--no-press-ok") {
            o.press_ok = false;
        } else if (a == "--timeout") {
            if (!number(1, 86400, n)) return std::nullopt;
            o.timeout_seconds = static_cast<int>(n);
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else {
            // Any word not matched above is an error, including a stray value and a single-dash
            // word other than "-h".
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // Checked after the loop, so --plugin may appear anywhere among the arguments.
    if (o.plugin.empty()) {
        error = "--plugin is required";
        return std::nullopt;
    }
    return o;
}

}  // namespace corvex::testhost
