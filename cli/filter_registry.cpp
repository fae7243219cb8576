/*
 * Keeps the process-wide list of filter definitions that each filter file adds from its own static
 * initialiser, and builds the option specs those definitions carry. One builder per option kind
 * fills an OptionSpec, and OptionsFromSettings derives the specs from a plug-in's settings table
 * instead. OptionValues stores every parsed option as a double keyed by name; a triple option is
 * spread over a presence flag and three extra keys. RegisterFilter uses FindFilter to refuse a
 * name that is already registered.
 */
#include "cli/filter_registry.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace corvex::cli {
namespace {

// A deque keeps the addresses of registered filters stable while more are added.
std::deque<FilterDefinition>& Registry() {
    // A function-local static is built on first use, so registrations made from static
    // initialisers in other files never find it unconstructed, whatever order those files
    // initialise in.
    static std::deque<FilterDefinition> filters;
    return filters;
}

}  // namespace

// Number, integer, switch and triple options all keep their range and default as doubles, which is
// how OptionValues reads them back.
OptionSpec NumberOption(std::string_view name, double min, double max, double default_value,
                        std::string_view help) {
    return {.name = name,
            .kind = OptionKind::kNumber,
            .min = min,
            .max = max,
            .default_value = default_value,
            .choices = {},
            .help = help};
}

OptionSpec IntegerOption(std::string_view name, int min, int max, int default_value,
                         std::string_view help) {
    return {.name = name,
            .kind = OptionKind::kInteger,
            .min = double(min),
            .max = double(max),
            .default_value = double(default_value),
            .choices = {},
            .help = help};
}

OptionSpec ChoiceOption(std::string_view name, std::vector<std::string_view> choices,
                        int default_index, std::string_view help) {
    // The range of a choice is its word indices: with three words min is 0 and max is 2. The
    // default index is stored as given.
    return {.name = name,
            .kind = OptionKind::kChoice,
            .min = 0.0,
            .max = double(choices.size()) - 1.0,
            .default_value = double(default_index),
            .choices = std::move(choices),
            .help = help};
}

OptionSpec SwitchOption(std::string_view name, bool default_value, std::string_view help) {
    // A switch is the range 0 to 1, with the default true stored as 1.0 and false as 0.0.
    return {.name = name,
            .kind = OptionKind::kSwitch,
            .min = 0.0,
            .max = 1.0,
            .default_value = default_value ? 1.0 : 0.0,
            .choices = {},
            .help = help};
}

std::vector<OptionSpec> OptionsFromSettings(std::span<const ui::SettingEntry> table) {
    std::vector<OptionSpec> options;
    for (const ui::SettingEntry& setting : table) {
        // Entries without an option name stay dialog-only and produce no command-line option.
        if (setting.option.empty()) continue;
        switch (setting.kind) {
            case ui::SettingKind::kPosition:
                options.push_back(
                    setting.whole_numbers
                        ? IntegerOption(setting.option, static_cast<int>(setting.value_min),
                                        static_cast<int>(setting.value_max),
                                        static_cast<int>(setting.value_default), setting.help)
                        : NumberOption(setting.option, setting.value_min, setting.value_max,
                                       setting.value_default, setting.help));
                break;
            case ui::SettingKind::kItem:
                // The chosen value is the index into setting.words, and stored_default is used as
                // the default index.
                options.push_back(ChoiceOption(setting.option, setting.words,
                                               setting.stored_default, setting.help));
                break;
            case ui::SettingKind::kSwitch:
                options.push_back(
                    SwitchOption(setting.option, setting.stored_default != 0, setting.help));
                break;
        }
    }
    return options;
}

OptionSpec TripleOption(std::string_view name, double min, double max, std::string_view help) {
    return {.name = name,
            .kind = OptionKind::kTriple,
            .min = min,
            .max = max,
            .default_value = 0.0,
            .choices = {},
            .help = help};
}

namespace {
// The three numbers of a triple option live beside its presence flag under these keys.
std::string TripleKey(std::string_view name, int index) {
    // For example, the values of "shadows" are kept under "shadows#0", "shadows#1" and
    // "shadows#2".
    return std::string(name) + "#" + std::to_string(index);
}
}  // namespace

void OptionValues::SetTriple(std::string_view name, const std::array<double, 3>& values) {
    // The plain name acts as the presence flag, so that Triple can tell a given triple from the
    // 0.0 default.
    Set(name, 1.0);
    for (int i = 0; i < 3; ++i) Set(TripleKey(name, i), values[i]);
}

std::optional<std::array<double, 3>> OptionValues::Triple(std::string_view name) const {
    // A triple that was not given keeps its 0.0 default, so nullopt comes back. The plain name
    // itself must still be present, otherwise Number throws.
    if (Number(name) == 0.0) return std::nullopt;
    return std::array<double, 3>{Number(TripleKey(name, 0)), Number(TripleKey(name, 1)),
                                 Number(TripleKey(name, 2))};
}

double OptionValues::Number(std::string_view name) const {
    // The transparent comparator std::less<> lets find take the string_view directly, without
    // building a std::string.
    auto it = values_.find(name);
    if (it == values_.end()) {
        throw std::logic_error("filter asked for unknown option '" + std::string(name) + "'");
    }
    return it->second;
}

bool RegisterFilter(FilterDefinition filter) {
    // A repeated name throws from inside a static initialiser, where the uncaught exception ends
    // the program at start-up.
    if (FindFilter(filter.name) != nullptr) {
        throw std::logic_error("filter '" + std::string(filter.name) + "' registered twice");
    }
    Registry().push_back(std::move(filter));
    return true;
}

std::vector<const FilterDefinition*> RegisteredFilters() {
    // The order of registration follows static initialisation across files, which the language
    // leaves unspecified, so the pointers are sorted by name to give a fixed listing.
    std::vector<const FilterDefinition*> filters;
    for (const FilterDefinition& filter : Registry()) filters.push_back(&filter);
    std::sort(
        filters.begin(), filters.end(),
        [](const FilterDefinition* a, const FilterDefinition* b) { return a->name < b->name; });
    return filters;
}

const FilterDefinition* FindFilter(std::string_view name) {
    // A linear search for an exact match. At most one entry can match, because RegisterFilter
    // rejects duplicates.
    for (const FilterDefinition& filter : Registry()) {
        if (filter.name == name) return &filter;
    }
    return nullptr;
}

}  // namespace corvex::cli
