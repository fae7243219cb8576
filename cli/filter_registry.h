// The filters the command-line tool knows, each described by one table.
//
// A filter joins the tool by adding one file, cli/filter_<name>.cpp, that registers a
// FilterDefinition at start-up (the build compiles every cli/filter_*.cpp into the program):
//
//     namespace {
//     bool Run(const corvex::host::HostImage& image, const corvex::cli::OptionValues& options,
//              corvex::cli::Progress& progress) {
//         ... exactly what the dialog's OK does; false when progress.Cancelled() stopped it
//     }
//     const bool registered = corvex::cli::RegisterFilter({
//         .name = "denoise",
//         .summary = "noise reduction by thresholding 8x8 DCT blocks",
//         .options = {corvex::cli::NumberOption("luminance", 0, 255, 40, "luminance noise level")},
//         .run = Run,
//         .preview = Preview,  // optional
//     });
//     }  // namespace
//
// The tool parses the options from the table (names, ranges, defaults, help), loads the
// input into a host-style buffer and calls `run`, which must do exactly what the dialog's
// OK button does. Option names are the long options without the leading "--". The engine
// libraries defined under plugins/ are linked automatically (see cli/CMakeLists.txt).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/rect.h"
#include "ui/settings_table.h"

namespace corvex::cli {

enum class OptionKind {
    kNumber,   // --name V, a decimal number within [min, max]
    kInteger,  // --name N, a whole number within [min, max]
    kChoice,   // --name WORD, one of `choices`; the value is the index of the word
    kSwitch,   // --name / --no-name; the value is 1 or 0
    kTriple,   // --name S,M,L, three decimal numbers within [min, max]; optional (no default)
};

struct OptionSpec {
    std::string_view name;
    OptionKind kind = OptionKind::kNumber;
    double min = 0.0;
    double max = 0.0;
    double default_value = 0.0;  // number; choice index; switch 0 or 1
    std::vector<std::string_view> choices;
    std::string_view help;
};

OptionSpec NumberOption(std::string_view name, double min, double max, double default_value,
                        std::string_view help);
OptionSpec IntegerOption(std::string_view name, int min, int max, int default_value,
                         std::string_view help);
OptionSpec ChoiceOption(std::string_view name, std::vector<std::string_view> choices,
                        int default_index, std::string_view help);
OptionSpec SwitchOption(std::string_view name, bool default_value, std::string_view help);
OptionSpec TripleOption(std::string_view name, double min, double max, std::string_view help);

// The options of a plug-in's settings table, in table order: a position as a number (or a
// whole number) over the edit's range with the edit's default, a list as a choice of its
// words, a check box as a switch. Entries without an option name are left out.
std::vector<OptionSpec> OptionsFromSettings(std::span<const ui::SettingEntry> table);

// The parsed options of one run, every option of the filter's table present (defaults
// filled in). Asking for a name the table does not have is a programming error and throws
// std::logic_error.
class OptionValues {
  public:
    void Set(std::string_view name, double value) { values_[std::string(name)] = value; }
    double Number(std::string_view name) const;
    int Integer(std::string_view name) const { return static_cast<int>(Number(name)); }
    int Choice(std::string_view name) const { return static_cast<int>(Number(name)); }
    bool Switch(std::string_view name) const { return Number(name) != 0.0; }
    // A triple option's three numbers, or nothing when it was not given.
    void SetTriple(std::string_view name, const std::array<double, 3>& values);
    std::optional<std::array<double, 3>> Triple(std::string_view name) const;

  private:
    std::map<std::string, double, std::less<>> values_;
};

// What a filter tells the user while it works, and how it learns that the user gave up.
class Progress {
  public:
    virtual ~Progress() = default;
    // Percentage of the whole job done, 0 to 100.
    virtual void Report(int percent) = 0;
    // True once the user interrupted the run; the filter stops where its engine may.
    virtual bool Cancelled() const = 0;
};

// The preview section, in image coordinates, right and bottom exclusive.
using PreviewSection = image::Rect;

struct FilterDefinition {
    std::string_view name;
    std::string_view summary;
    std::vector<OptionSpec> options;
    // The dialog's OK path: reads image.inData (Stride), writes image.outData (OutStride).
    // Throws std::runtime_error with a one-line reason on failure; returns false when the
    // run was cancelled (outData then holds nothing useful).
    std::function<bool(const host::HostImage& image, const OptionValues& options,
                       Progress& progress)>
        run;
    // The dialog's Preview button: the 500 by 500 bitmap shown for `section`. Empty when
    // the filter has no preview.
    std::function<image::Bitmap24(const host::HostImage& image, const OptionValues& options,
                                  PreviewSection section, Progress& progress)>
        preview;
    // Rules between options that one option's range cannot say: the usage error's message
    // (without "corvex: "), or empty when the options go together. Optional.
    std::function<std::string(const OptionValues& options)> check = nullptr;
};

// Adds a filter; called from a static initialiser in the filter's own file. Returns true
// so that the call can initialise a namespace-scope constant.
bool RegisterFilter(FilterDefinition filter);

// Every registered filter, ordered by name.
std::vector<const FilterDefinition*> RegisteredFilters();

// The filter of that name, or nullptr.
const FilterDefinition* FindFilter(std::string_view name);

}  // namespace corvex::cli
