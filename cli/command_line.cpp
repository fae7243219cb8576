/*
 * Turns a command line into an exit code. The first argument picks a general command or a
 * registered filter. For a filter, ParseFilterArguments builds an Invocation from the filter's
 * defaults, the common options and the filter's option table. Run then checks the output format
 * before anything is read, reads the input into host buffers, runs the filter's job or its
 * preview, and writes the result with the input's metadata. Failures travel as exceptions:
 * RunCommandLine turns a UsageError into exit code 2 and other errors into 1 or the interrupt
 * code, each printed as one "corvex: " line. Help text goes through PrintOptionLine's 28-column
 * layout.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/host_buffer.h"
#include "cli/image_file.h"
#include "image/rect.h"
#include "cli/progress_bar.h"
#include "platform/messages.h"
#include "platform/parallel_for.h"
#include "ui/section_clamp.h"

namespace corvex::cli {
namespace {

// Exit codes returned by RunCommandLine; an interrupted run may return InterruptedExitCode()
// instead of kExitFailure.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
using image::kPreviewSize;
// Upper bound accepted by --threads; a value from 1 to this is handed to SetParallelThreadCount.
constexpr int kMaxThreads = 1024;
constexpr const char* kVersion = CORVEX_VERSION;

// A usage error: what() is the one-line message without the "corvex: " prefix.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Uses the stream's default formatting, six significant digits, so 0.5 prints as 0.5, 100 as 100
// and 1000000 as 1e+06; used for ranges and defaults in help and error text.
std::string FormatNumber(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// A decimal number; infinities and numbers too large for a double come back as infinity
// (out of range, not "not a number"); nullopt for anything else, NaN included.
std::optional<double> ParseAnyNumber(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading plus sign, so it is dropped here; `end` was computed before, so
    // it still marks the text's end.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, so "12px" fails; an empty text or a lone "+" fails; "nan"
    // parses but is refused, while "inf" passes as infinity.
    if (text.empty() || ptr != end || std::isnan(value)) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: strtod tells overflow (infinity) from underflow.
        return std::strtod(std::string(text).c_str(), nullptr);
    }
    // Any remaining error from from_chars is refused.
    if (ec != std::errc()) return std::nullopt;
    return value;
}

// ParseAnyNumber without infinities or overflow, for callers that compare against whole-number
// bounds and then cast to int.
std::optional<double> ParseNumber(std::string_view text) {
    const std::optional<double> value = ParseAnyNumber(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Gives the double stored in OptionValues. A choice becomes its index in option.choices: with
// choices "fast", "best" the text "best" gives 1.0. Any other kind must be a number within [min,
// max], and a whole number for kInteger.
double ParseOptionValue(const OptionSpec& option, std::string_view text) {
    const std::string where = "--" + std::string(option.name) + ": ";
    if (option.kind == OptionKind::kChoice) {
        for (std::size_t i = 0; i < option.choices.size(); ++i) {
            if (option.choices[i] == text) return double(i);
        }
        std::string list;
        for (std::string_view choice : option.choices)
            list += (list.empty() ? "" : ", ") + std::string(choice);
        throw UsageError(where + "'" + std::string(text) + "' is not one of " + list);
    }
    const std::optional<double> value = ParseAnyNumber(text);
    if (!value) throw UsageError(where + "'" + std::string(text) + "' is not a number");
    // Infinity skips the whole-number test so it reaches the range check: "1e400" against a
    // maximum of 10 is reported as out of range, not as not whole.
    if (option.kind == OptionKind::kInteger && std::isfinite(*value) &&
        *value != std::floor(*value)) {
        throw UsageError(where + "'" + std::string(text) + "' is not a whole number");
    }
    // NaN cannot get here, since ParseAnyNumber refuses it, so both comparisons are meaningful.
    if (*value < option.min || *value > option.max) {
        throw UsageError(where + std::string(text) + " is out of range " +
                         FormatNumber(option.min) + " to " + FormatNumber(option.max));
    }
    return *value;
}

// "A,B,C": three numbers, each checked like a number option's value.
std::array<double, 3> ParseTriple(const OptionSpec& option, std::string_view text) {
    std::array<double, 3> values{};
    std::string_view rest = text;
    // Checks the comma count as it goes. "1,2" fails at the third number, where a comma is still
    // expected; "1,2,3,4" fails there too, because the third part still holds a comma.
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = rest.find(',');
        if ((i < 2) != (comma != std::string_view::npos)) {
            throw UsageError("--" + std::string(option.name) + ": '" + std::string(text) +
                             "' is not three numbers separated by commas");
        }
        // Each part gets the full option check, so a triple's parts share one min and max.
        values[i] = ParseOptionValue(option, rest.substr(0, comma));
        // After the third number `rest` becomes empty; it is not read again.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return values;
}

// What a filter command line asks for, filled by ParseFilterArguments. files holds INPUT then
// OUTPUT once parsing succeeds without --help.
struct Invocation {
    const FilterDefinition* filter = nullptr;
    OptionValues options;
    std::vector<std::string> files;
    // The LEFT,TOP corner from --preview-at; when set, Run writes the preview picture instead of
    // the whole result.
    std::optional<std::pair<std::int32_t, std::int32_t>> preview_at;
    int threads = 0;  // 0: leave the pool as it is
    bool quiet = false;
    bool help = false;
    ReadOptions read;    // --page
    WriteOptions write;  // --format, --quality, --compression, --strip
};

// A whole number from `low` to `high` for a common option.
int ParseWholeNumber(std::string_view name, std::string_view text, int low, int high) {
    const auto n = ParseNumber(text);
    if (!n || *n != std::floor(*n) || *n < low || *n > high) {
        throw UsageError("--" + std::string(name) + ": '" + std::string(text) +
                         "' is not a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    }
    return static_cast<int>(*n);
}

// Text without a comma leaves `top` empty and is refused. "10,20" gives (10, 20); "10,20,30"
// fails, since "20,30" is not a number. Each coordinate must be from 0 to kMaxSide before the
// casts.
std::pair<std::int32_t, std::int32_t> ParsePreviewCorner(std::string_view text) {
    const std::size_t comma = text.find(',');
    const auto left = ParseNumber(text.substr(0, comma));
    const auto top =
        comma == std::string_view::npos ? std::nullopt : ParseNumber(text.substr(comma + 1));
    if (!left || !top || *left != std::floor(*left) || *top != std::floor(*top) || *left < 0 ||
        *top < 0 || *left > kMaxSide || *top > kMaxSide) {
        throw UsageError("--preview-at: '" + std::string(text) +
                         "' is not LEFT,TOP (two whole numbers, 0 or more)");
    }
    return {static_cast<std::int32_t>(*left), static_cast<std::int32_t>(*top)};
}

// argv[1] is the filter's name, so scanning starts at index 2. An option given twice keeps its
// last value, because each occurrence calls Set again.
Invocation ParseFilterArguments(const FilterDefinition& filter, int argc, const char* const* argv) {
    Invocation call;
    call.filter = &filter;
    // Defaults go in first, so options the user leaves out hold their table defaults when the
    // filter reads them.
    for (const OptionSpec& option : filter.options)
        call.options.Set(option.name, option.default_value);

    bool options_ended = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_ended && arg == "-h") {
            call.help = true;
            continue;
        }
        // Single-dash words other than -h are refused. A lone "-" is one character long and falls
        // through as a file name, the standard stream.
        if (!options_ended && arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
            throw UsageError("unknown option " + std::string(arg) + " for " +
                             std::string(filter.name) + " (see corvex " +
                             std::string(filter.name) + " --help)");
        }
        // After "--" every word is a file, so a file named like an option can still be given.
        if (options_ended || arg.size() < 2 || arg.substr(0, 2) != "--") {
            call.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> inline_value;
        // "--name=value" splits at the first '=': "--format=png" gives name "format" and value
        // "png"; "--quality=" gives an empty value, which then fails to parse.
        if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Uses the inline value if there is one. Otherwise it consumes the next argument and
        // advances i past it so it is not taken as a file; a next word starting with '-' is still
        // taken, so "--quality -5" fails on range.
        auto take_value = [&]() -> std::string_view {
            if (inline_value) return *inline_value;
            if (i + 1 >= argc) throw UsageError("--" + std::string(name) + " needs a value");
            return argv[++i];
        };
        // Flag options refuse an inline value, so "--quiet=1" is a usage error.
        auto no_value = [&] {
            if (inline_value) throw UsageError("--" + std::string(name) + " takes no value");
        };

        if (name == "help") {
            no_value();
            call.help = true;
        } else if (name == "quiet") {
            no_value();
            call.quiet = true;
        } else if (name == "threads") {
            const std::string_view text = take_value();
            const auto n = ParseNumber(text);
            if (!n || *n != std::floor(*n) || *n < 1 || *n > kMaxThreads) {
                throw UsageError("--threads: '" + std::string(text) +
                                 "' is not a whole number from 1 to " +
                                 std::to_string(kMaxThreads));
            }
            call.threads = static_cast<int>(*n);
        } else if (name == "preview-at") {
            call.preview_at = ParsePreviewCorner(take_value());
        } else if (name == "page") {
            // Users count pages from 1, while ReadOptions counts from 0.
            call.read.page = ParseWholeNumber(name, take_value(), 1, kMaxSide) - 1;
        } else if (name == "format") {
            const std::string_view text = take_value();
            call.write.format = FormatFromName(std::string(text));
            if (!call.write.format) {
                throw UsageError("--format: '" + std::string(text) + "' is not one of " +
                                 WritableExtensions());
            }
        } else if (name == "quality") {
            call.write.quality = ParseWholeNumber(name, take_value(), 1, 100);
        } else if (name == "compression") {
            call.write.compression = ParseWholeNumber(name, take_value(), 0, 9);
        } else if (name == "strip") {
            no_value();
            call.write.strip = true;
        } else {
            // The loop has no break, so when several table entries match, the last one wins. The
            // "no-" form matches switches only: "--no-dering" sets the switch "dering" to 0.
            const OptionSpec* match = nullptr;
            bool negated = false;
            for (const OptionSpec& option : filter.options) {
                if (option.name == name) match = &option;
                if (option.kind == OptionKind::kSwitch && name.substr(0, 3) == "no-" &&
                    option.name == name.substr(3)) {
                    match = &option;
                    negated = true;
                }
            }
            if (match == nullptr) {
                throw UsageError("unknown option --" + std::string(name) + " for " +
                                 std::string(filter.name) + " (see corvex " +
                                 std::string(filter.name) + " --help)");
            }
            if (match->kind == OptionKind::kSwitch) {
                no_value();
                call.options.Set(match->name, negated ? 0.0 : 1.0);
            } else if (match->kind == OptionKind::kTriple) {
                call.options.SetTriple(match->name, ParseTriple(*match, take_value()));
            } else {
                call.options.Set(match->name, ParseOptionValue(*match, take_value()));
            }
        }
    }
    // The filter's cross-option check runs after every option is read, so it sees the final
    // values. It is skipped for --help, so help works on an otherwise bad line.
    if (!call.help && filter.check) {
        if (const std::string problem = filter.check(call.options); !problem.empty()) {
            throw UsageError(problem);
        }
    }
    // Exactly two files are required; the message names the first extra file when there are more.
    if (!call.help && call.files.size() != 2) {
        throw UsageError(call.files.size() < 2 ? "an INPUT and an OUTPUT file are needed"
                                               : "too many files: " + call.files[2]);
    }
    return call;
}

// A choice's default is stored as its index. A switch shows the spelling that matches its default,
// "--x" or "--no-x".
std::string DefaultText(const OptionSpec& option) {
    switch (option.kind) {
        case OptionKind::kChoice:
            return std::string(option.choices.at(static_cast<std::size_t>(option.default_value)));
        case OptionKind::kSwitch:
            return option.default_value != 0.0 ? "--" + std::string(option.name)
                                               : "--no-" + std::string(option.name);
        case OptionKind::kTriple:
            return "not given";
        default:
            return FormatNumber(option.default_value);
    }
}

// The left column is indented two spaces and padded to 26 characters, so help starts at column 28.
// A longer left text gets its own line, and the help starts on the next line at column 28.
void PrintOptionLine(std::ostream& out, const std::string& left, const std::string& help) {
    out << "  " << left;
    if (left.size() < 26) {
        out << std::string(26 - left.size(), ' ');
    } else {
        out << "\n" << std::string(28, ' ');
    }
    // The help text is wrapped at word boundaries to stay within 80 columns.
    constexpr std::size_t kIndent = 28;
    constexpr std::size_t kWidth = 80 - kIndent;
    std::size_t column = 0;
    std::istringstream words(help);
    std::string word;
    while (words >> word) {
        // Wraps before a word that would pass 52 columns: at column 50, a 3-letter word needs 50 +
        // 1 + 3 = 54 and goes to a new indented line. The first word of a line is never wrapped.
        if (column > 0 && column + 1 + word.size() > kWidth) {
            out << "\n" << std::string(kIndent, ' ');
            column = 0;
        } else if (column > 0) {
            out << ' ';
            ++column;
        }
        out << word;
        column += word.size();
    }
    out << "\n";
}

void PrintCommonOptions(std::ostream& out) {
    out << "\nOptions of every filter:\n";
    PrintOptionLine(out, "--format NAME",
                    "the output's format, instead of its extension: " + WritableExtensions() +
                        " without the dot (needed to write - , the standard output)");
    PrintOptionLine(out, "--quality Q",
                    "JPEG, WebP, HEIF, AVIF and JPEG XL quality, 1 to 100 (default 90)");
    PrintOptionLine(out, "--compression N",
                    "PNG zlib level, 0 to 9 (default 1, fast); TIFF: 0 uncompressed (the "
                    "default) or deflate level 1 to 9");
    PrintOptionLine(out, "--strip",
                    "write no metadata (by default the ICC profile, resolution, EXIF with its "
                    "orientation, XMP, IPTC and PNG text are copied from the input)");
    PrintOptionLine(out, "--page N",
                    "the page or image of a multi-page input to read, from 1 (such an input "
                    "is refused without it)");
    PrintOptionLine(out, "--preview-at LEFT,TOP",
                    "write the 500 by 500 preview the dialog shows for the section at that "
                    "corner, as an 8-bit RGB image, instead of the whole image");
    PrintOptionLine(out, "--threads N", "threads to use (default: one per processor)");
    PrintOptionLine(out, "--quiet", "no progress bar (there is none when stderr is not a terminal)");
    PrintOptionLine(out, "--help, -h", "the filter's options");
}

void PrintGeneralHelp(std::ostream& out) {
    out << "Usage: corvex FILTER [OPTIONS] INPUT OUTPUT\n"
           "       corvex FILTER --help\n"
           "       corvex --help | --list-filters | --version\n"
           "\n"
           "Runs a Corvex filter on an image file with the settings of its dialog.\n";
    // Which input formats the help lists depends on whether libvips is available at run time.
    if (detail::VipsAvailable()) {
        out << "Files are PNG, JPEG, TIFF, WebP, HEIF/AVIF, JPEG XL or PGM/PPM, 8 or 16 bits\n"
               "per sample, grey or RGB (no alpha); metadata is kept (see --strip).\n";
    } else {
        out << "Files are binary PGM/PPM, 8 or 16 bits per sample, grey or RGB.\n";
    }
    out << "The output's format follows its extension or --format; its depth is the\n"
           "input's. INPUT or OUTPUT - is the standard input or output. The output is\n"
           "replaced only when the run succeeds.\n";
    PrintOptionLine(out, "Output extensions:", WritableExtensions());
    out << "\nFilters:\n";
    for (const FilterDefinition* filter : RegisteredFilters()) {
        PrintOptionLine(out, std::string(filter->name), std::string(filter->summary));
    }
    PrintCommonOptions(out);
    out << "\nOther commands:\n";
    PrintOptionLine(out, "--list-filters", "the filters' names, one a line");
    PrintOptionLine(out, "--version", "the version of corvex");
    PrintOptionLine(out, "--help, -h", "this text");
}

void PrintFilterHelp(std::ostream& out, const FilterDefinition& filter) {
    out << "Usage: corvex " << filter.name << " [OPTIONS] INPUT OUTPUT\n\n"
        << filter.summary << "\n\nOptions:\n";
    for (const OptionSpec& option : filter.options) {
        std::string left = "--" + std::string(option.name);
        std::string help(option.help);
        switch (option.kind) {
            case OptionKind::kNumber:
                left += " V";
                help += ", " + FormatNumber(option.min) + " to " + FormatNumber(option.max);
                break;
            case OptionKind::kInteger:
                left += " N";
                help += ", " + FormatNumber(option.min) + " to " + FormatNumber(option.max);
                break;
            case OptionKind::kChoice: {
                left += " WORD";
                std::string list;
                for (std::string_view choice : option.choices)
                    list += (list.empty() ? "" : "|") + std::string(choice);
                help += ": " + list;
                break;
            }
            case OptionKind::kSwitch:
                left += ", --no-" + std::string(option.name);
                break;
            case OptionKind::kTriple:
                left += " S,M,L";
                help += ", each " + FormatNumber(option.min) + " to " + FormatNumber(option.max);
                break;
        }
        PrintOptionLine(out, left, help + " (default " + DefaultText(option) + ")");
    }
    PrintCommonOptions(out);
}

// The preview window's 500 by 500 picture: a job's smaller picture (the image part of a
// section of a small image) at its top-left corner, black elsewhere.
image::Bitmap24 PreviewWindowPicture(const image::Bitmap24& picture) {
    // A picture that already covers 500 by 500 is returned unchanged.
    if (picture.Width() >= kPreviewSize && picture.Height() >= kPreviewSize) return picture;
    image::Bitmap24 window(kPreviewSize, kPreviewSize);
    const std::int32_t width = std::min(picture.Width(), kPreviewSize);
    const std::int32_t height = std::min(picture.Height(), kPreviewSize);
    for (std::int32_t y = 0; y < height; ++y) {
        // Copies three bytes per pixel, for the overlapping rows and columns only.
        std::copy_n(picture.ScanLine(y), std::size_t(width) * 3, window.ScanLine(y));
    }
    return window;
}

// Builds an 8-bit, 3-channel file image. The first and third byte of each pixel change places, so
// bitmap bytes 0, 1, 2 land as file bytes 2, 1, 0.
FileImage FileImageFromBitmap(const image::Bitmap24& bitmap) {
    FileImage image;
    image.width = bitmap.Width();
    image.height = bitmap.Height();
    image.channels = 3;
    image.bits = 8;
    image.Allocate();
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = bitmap.ScanLine(y);
        std::uint8_t* dst = image.Row(y);
        for (std::int32_t x = 0; x < image.width; ++x) {
            dst[3 * x + 0] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x + 0];
        }
    }
    return image;
}

// Only PGM and PPM are checked here: a 3-channel image is refused for PGM and a 1-channel image
// for PPM.
void CheckOutputCanHold(const std::string& path, FileFormat format, int channels,
                        bool preview) {
    const std::string what = preview ? "the preview is 8-bit RGB" : "the image is RGB";
    if (format == FileFormat::kPgm && channels != 1) {
        throw UsageError(path + ": a PGM file holds grey images only, and " + what +
                         " (use .ppm or .pnm)");
    }
    if (format == FileFormat::kPpm && channels != 3) {
        throw UsageError(path + ": a PPM file holds RGB images only (use .pgm or .pnm)");
    }
}

// The output's format, checked before anything is read.
FileFormat OutputFormat(const Invocation& call) {
    const std::string& output_path = call.files[1];
    std::error_code ec;
    // Uses the error_code overload, so a path that cannot be examined does not throw here; the
    // standard stream "-" is never tested.
    if (output_path != kStandardStream && std::filesystem::is_directory(output_path, ec)) {
        throw UsageError(output_path + ": is a folder (give the output file's name)");
    }
    // --format takes precedence over the output's extension.
    const std::optional<FileFormat> format =
        call.write.format ? call.write.format : FormatFromExtension(output_path);
    if (!format) {
        if (output_path == kStandardStream) {
            throw UsageError("--format is needed to write to the standard output (-)");
        }
        throw UsageError(output_path + ": unknown output format (use " + WritableExtensions() +
                         ", or --format)");
    }
    // --quality and --compression given at all, even with a default-like value, must suit the
    // format.
    if (call.write.quality && !FormatTakesQuality(*format)) {
        throw UsageError("--quality: only JPEG, WebP, HEIF, AVIF and JPEG XL files have a quality");
    }
    if (call.write.compression && *format != FileFormat::kPng && *format != FileFormat::kTiff) {
        throw UsageError("--compression: only PNG and TIFF files have a compression level");
    }
    // A preview always has 3 channels, so a PGM output is refused before reading. Without a
    // preview the channel count is known only after reading, and Run checks it then.
    if (*format == FileFormat::kPgm && call.preview_at) {
        CheckOutputCanHold(output_path, *format, 3, true);
    }
    return *format;
}

// Order matters: the output format is settled first, so a bad output path fails before a possibly
// long read.
int Run(const Invocation& call, std::ostream& err) {
    const std::string& input_path = call.files[0];
    const std::string& output_path = call.files[1];
    const FileFormat format = OutputFormat(call);
    if (call.preview_at && !call.filter->preview) {
        throw UsageError("--preview-at: " + std::string(call.filter->name) + " has no preview");
    }
    // A value of 0 leaves the thread pool as it is.
    if (call.threads > 0) SetParallelThreadCount(call.threads);

    // The containers' own message boxes belong to the plug-ins: here each failure is
    // reported once, below, in the tool's words.
    platform::SetErrorMessagesShown(false);
    CatchInterrupts();
    // One bar serves reading, filtering and writing. It is drawn only without --quiet and when
    // stderr is a terminal, and it starts in the "reading" phase.
    ProgressBar progress(err, !call.quiet && StderrIsTerminal(), "reading", TerminalColumns());
    // Returning false once Interrupted() is true lets file reading and writing stop early.
    auto file_progress = [&progress](int percent) {
        progress.Report(percent);
        return !Interrupted();
    };

    std::optional<HostBuffers> buffers;
    ImageMetadata metadata;
    try {
        ReadOptions read = call.read;
        read.progress = file_progress;
        FileImage input = ReadImageFile(input_path, read);
        CheckOutputCanHold(output_path, format, call.preview_at ? 3 : input.channels,
                           call.preview_at.has_value());
        // The metadata is moved out before the input goes into the host buffers. It is held
        // through filtering and attached to the output before writing.
        metadata = std::move(input.metadata);
        buffers.emplace(input);
    } catch (const InterruptedError&) {
        // Rethrown naming the output path, the file the run did not produce.
        throw InterruptedError(output_path);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(input_path + ": not enough memory to read the image");
    }

    FileImage output;
    try {
        if (call.preview_at) {
            const host::HostImage& image = buffers->Image();
            const PreviewSection section = PreviewSectionAt(
                call.preview_at->first, call.preview_at->second, image.PS_Width, image.PS_Height);
            // The preview runs with a bar that is not drawn.
            ProgressBar silent(err, false, std::string(call.filter->name));
            image::Bitmap24 bitmap = call.filter->preview(image, call.options, section, silent);
            if (Interrupted()) throw InterruptedError(output_path);
            output = FileImageFromBitmap(PreviewWindowPicture(bitmap));
        } else {
            progress.SetPhase(std::string(call.filter->name));
            // run returns false when the job stops before completing; that and a pending interrupt
            // both end as InterruptedError.
            const bool finished = call.filter->run(buffers->Image(), call.options, progress);
            if (!finished || Interrupted()) throw InterruptedError(output_path);
            output = buffers->OutputImage();
        }
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(input_path + ": not enough memory to process the image");
    } catch (const ImageFileError&) {
        throw;
    } catch (const std::exception& e) {
        // Every engine reports failure by throwing; the user reads it once, naming the file.
        throw std::runtime_error(input_path + ": " + e.what());
    }
    // The host buffers are released before writing, so only the output image stays in memory
    // during the write.
    buffers.reset();
    output.metadata = std::move(metadata);

    progress.SetPhase("writing");
    WriteOptions write = call.write;
    write.format = format;
    write.progress = file_progress;
    WriteImageFile(output_path, output, write);
    progress.Finish();
    return kExitOk;
}

}  // namespace

// Starts from the window at (0, 0). A side no longer than 500 is cut to the image: with width 300
// and height 200, Right becomes 299 and Bottom 199, and the section is returned as it is. A width
// of exactly 500 gives Right 499.
PreviewSection PreviewSectionAt(std::int32_t left, std::int32_t top, std::int32_t width,
                                std::int32_t height) {
    // Where the window opens: the top-left corner, cut to the image when it is smaller.
    PreviewSection s{0, 0, kPreviewSize, kPreviewSize};
    if (kPreviewSize >= width) s.Right = width - 1;
    if (kPreviewSize >= height) s.Bottom = height - 1;
    if (width < kPreviewSize && height < kPreviewSize) return s;  // nothing to drag

    // Dragging there: the section follows, then is pushed back inside the image.
    ui::PlaceSectionInside(s, left, top, width, height, kPreviewSize, kPreviewSize);
    return s;
}

// With no arguments, the general help goes to err and the exit code is 2; asked for with --help or
// -h, it goes to out with 0.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    try {
        if (argc < 2) {
            PrintGeneralHelp(err);
            return kExitUsage;
        }
        const std::string_view first = argv[1];
        if (first == "--help" || first == "-h") {
            PrintGeneralHelp(out);
            return kExitOk;
        }
        if (first == "--version") {
            out << "corvex " << kVersion << "\n";
            return kExitOk;
        }
        if (first == "--list-filters") {
            for (const FilterDefinition* filter : RegisteredFilters()) out << filter->name << "\n";
            return kExitOk;
        }
        // Anything other than the general commands must be a filter name.
        const FilterDefinition* filter = FindFilter(first);
        if (filter == nullptr) {
            throw UsageError("unknown filter '" + std::string(first) +
                             "' (corvex --help lists the filters)");
        }
        const Invocation call = ParseFilterArguments(*filter, argc, argv);
        if (call.help) {
            PrintFilterHelp(out, *filter);
            return kExitOk;
        }
        return Run(call, err);
    } catch (const UsageError& e) {
        err << "corvex: " << e.what() << "\n";
        return kExitUsage;
    } catch (const InterruptedError& e) {
        err << "corvex: " << e.what() << "\n";
        // The interrupt exit code is used only when Interrupted() reports an interrupt; otherwise
        // the run exits with 1.
        return Interrupted() ? InterruptedExitCode() : kExitFailure;
    } catch (const std::bad_alloc&) {
        // Caught before std::exception so that an allocation failure prints this fixed message.
        err << "corvex: out of memory\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        err << "corvex: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace corvex::cli
