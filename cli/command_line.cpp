#include "cli/command_line.h"

#include <array>
#include <charconv>
#include <cmath>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/host_buffer.h"
#include "cli/image_file.h"
#include "cli/progress_bar.h"
#include "platform/parallel_for.h"
#include "ui/section_clamp.h"

namespace corvex::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::int32_t kPreviewSize = 500;
constexpr int kMaxThreads = 1024;

// A usage error: what() is the one-line message without the "corvex: " prefix.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string FormatNumber(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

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
    const std::optional<double> value = ParseNumber(text);
    if (!value) throw UsageError(where + "'" + std::string(text) + "' is not a number");
    if (option.kind == OptionKind::kInteger && *value != std::floor(*value)) {
        throw UsageError(where + "'" + std::string(text) + "' is not a whole number");
    }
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
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = rest.find(',');
        if ((i < 2) != (comma != std::string_view::npos)) {
            throw UsageError("--" + std::string(option.name) + ": '" + std::string(text) +
                             "' is not three numbers separated by commas");
        }
        values[i] = ParseOptionValue(option, rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return values;
}

struct Invocation {
    const FilterDefinition* filter = nullptr;
    OptionValues options;
    std::vector<std::string> files;
    std::optional<std::pair<std::int32_t, std::int32_t>> preview_at;
    int threads = 0;  // 0: leave the pool as it is
    bool quiet = false;
    bool help = false;
};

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

Invocation ParseFilterArguments(const FilterDefinition& filter, int argc, const char* const* argv) {
    Invocation call;
    call.filter = &filter;
    for (const OptionSpec& option : filter.options)
        call.options.Set(option.name, option.default_value);

    bool options_ended = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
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
        if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto take_value = [&]() -> std::string_view {
            if (inline_value) return *inline_value;
            if (i + 1 >= argc) throw UsageError("--" + std::string(name) + " needs a value");
            return argv[++i];
        };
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
        } else {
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
    if (!call.help && call.files.size() != 2) {
        throw UsageError(call.files.size() < 2 ? "an INPUT and an OUTPUT file are needed"
                                               : "too many files: " + call.files[2]);
    }
    return call;
}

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
    PrintOptionLine(out, "--preview-at LEFT,TOP",
                    "write the 500 by 500 preview the dialog shows for the section at that "
                    "corner, as an 8-bit RGB image, instead of the whole image");
    PrintOptionLine(out, "--threads N", "threads to use (default: one per processor)");
    PrintOptionLine(out, "--quiet", "no progress bar");
    PrintOptionLine(out, "--help", "the filter's options");
}

void PrintGeneralHelp(std::ostream& out) {
    out << "Usage: corvex FILTER [OPTIONS] INPUT OUTPUT\n"
           "       corvex FILTER --help\n"
           "       corvex --help\n"
           "\n"
           "Runs a Corvex filter on an image file with the settings of its dialog.\n"
           "Files are PNG, TIFF or PGM/PPM, 8 or 16 bits per sample, grey or RGB (no alpha).\n"
           "The output's format follows its extension (.png .tif .tiff .pgm .ppm .pnm); its\n"
           "depth is the input's. The output is replaced only when the run succeeds.\n"
           "\nFilters:\n";
    for (const FilterDefinition* filter : RegisteredFilters()) {
        PrintOptionLine(out, std::string(filter->name), std::string(filter->summary));
    }
    PrintCommonOptions(out);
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

image::Bitmap24 EmptyPreview() { return image::Bitmap24(kPreviewSize, kPreviewSize); }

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

void CheckOutputCanHold(const std::string& path, FileFormat format, int channels) {
    if (format == FileFormat::kPgm && channels != 1) {
        throw UsageError(path + ": a PGM file holds grey images only (use .ppm or .pnm)");
    }
    if (format == FileFormat::kPpm && channels != 3) {
        throw UsageError(path + ": a PPM file holds RGB images only (use .pgm or .pnm)");
    }
}

int Run(const Invocation& call, std::ostream& err) {
    const std::string& input_path = call.files[0];
    const std::string& output_path = call.files[1];
    const std::optional<FileFormat> format = FormatFromExtension(output_path);
    if (!format) {
        throw UsageError(output_path +
                         ": unknown output format (use .png, .tif, .pgm, .ppm or .pnm)");
    }
    if (call.preview_at && !call.filter->preview) {
        throw UsageError("--preview-at: " + std::string(call.filter->name) + " has no preview");
    }
    if (call.threads > 0) SetParallelThreadCount(call.threads);

    std::optional<HostBuffers> buffers;
    FileImage output;
    try {
        const FileImage input = ReadImageFile(input_path);
        CheckOutputCanHold(output_path, *format, call.preview_at ? 3 : input.channels);
        buffers.emplace(input);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(input_path + ": not enough memory to read the image");
    }

    CatchInterrupts();
    try {
        if (call.preview_at) {
            const host::HostImage& image = buffers->Image();
            const PreviewSection section = PreviewSectionAt(
                call.preview_at->first, call.preview_at->second, image.PS_Width, image.PS_Height);
            ProgressBar progress(err, false, std::string(call.filter->name));
            image::Bitmap24 bitmap = call.filter->preview(image, call.options, section, progress);
            if (Interrupted()) throw ImageFileError(output_path, "not written (interrupted)");
            if (bitmap.Empty()) bitmap = EmptyPreview();
            output = FileImageFromBitmap(bitmap);
        } else {
            ProgressBar progress(err, !call.quiet && StderrIsTerminal(),
                                 std::string(call.filter->name));
            const bool finished = call.filter->run(buffers->Image(), call.options, progress);
            progress.Finish();
            if (!finished) throw ImageFileError(output_path, "not written (interrupted)");
            output = buffers->OutputImage();
        }
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(input_path + ": not enough memory to process the image");
    } catch (const ImageFileError&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(input_path + ": " + e.what());
    }
    buffers.reset();
    WriteImageFile(output_path, output);
    return kExitOk;
}

}  // namespace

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
        if (first == "--list-filters") {
            for (const FilterDefinition* filter : RegisteredFilters()) out << filter->name << "\n";
            return kExitOk;
        }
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
    } catch (const std::bad_alloc&) {
        err << "corvex: out of memory\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        err << "corvex: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace corvex::cli
