// Every filter's options as its users are promised them: the names, the kinds, the ranges of
// the dialog's edits and the dialog's first-run defaults, written out here by hand so that a
// change to a settings table or a filter's option list cannot move them unnoticed.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/filter_registry.h"

namespace corvex::cli {
namespace {

// One row of the promised table, listing the name, kind, range, default and, for a choice, its
// words; non-choice options leave words empty.
struct Promised {
    std::string_view name;
    OptionKind kind;
    double min, max, default_value;  // a choice's default is its word's index
    std::vector<std::string_view> words = {};
};

// Short aliases for the option kinds, so the table rows stay on one line each.
constexpr OptionKind kNumber = OptionKind::kNumber;
constexpr OptionKind kChoice = OptionKind::kChoice;
constexpr OptionKind kSwitch = OptionKind::kSwitch;
constexpr OptionKind kTriple = OptionKind::kTriple;

// Shared by simple-deconvolution, and also the first five of deconvolution's seven methods.
const std::vector<std::string_view> kFiveMethods = {
    "van-cittert", "jansen-van-cittert", "landweber", "lucy-richardson", "maximum-entropy"};
// Default indexes pick from this list: 0 is gaussian (simple-deconvolution's kernel) and 2 is
// lorentzian (multiscale-sharpen's filter).
const std::vector<std::string_view> kShapes = {"gaussian", "exponential", "lorentzian", "cauchy"};

TEST(FilterOptions, NamesRangesAndDefaultsAreThePromisedOnes) {
    struct Filter {
        std::string_view name;
        std::vector<Promised> options;
    };
    // Appending two methods keeps index 3 at lucy-richardson, deconvolution's default.
    std::vector<std::string_view> seven_methods = kFiveMethods;
    seven_methods.insert(seven_methods.end(), {"total-variation", "weighted-derivative"});
    // Options are matched by position, so each filter must list them in exactly this order.
    // Switches use the range 0..1, with 1 meaning on.
    const Filter filters[] = {
        {"denoise", {{"luminance", kNumber, 0, 255, 40}, {"chrominance", kNumber, 0, 255, 40}}},
        {"simple-deconvolution",
         {{"method", kChoice, 0, 4, 0, kFiveMethods},
          {"kernel", kChoice, 0, 3, 0, kShapes},
          {"iterations", kNumber, 1, 1000, 10},
          {"kernel-size", kNumber, 0.01, 20, 2},
          {"strength", kNumber, 0.01, 10, 2},
          {"linear", kSwitch, 0, 1, 1},
          {"aggressive", kSwitch, 0, 1, 0},
          {"suppress-halos", kSwitch, 0, 1, 0}}},
        {"deconvolution",
         {{"size", kNumber, 0.01, 100, 2},  // 10 for the parametric kernel: see the check
          {"kurtosis", kNumber, 0.01, 10, 2},
          {"angle", kNumber, 0, 180, 0},
          {"aspect-ratio", kNumber, 0.01, 1, 1},
          {"kernel", kChoice, 0, 1, 0, {"parametric", "motion"}},
          {"method", kChoice, 0, 6, 3, seven_methods},
          {"target", kChoice, 0, 1, 0, {"luminance", "rgb"}},
          {"iterations", kNumber, 1, 100, 10},
          {"smoothing", kNumber, 1, 100, 10},
          {"strength", kNumber, 1, 10, 1},
          {"linear", kSwitch, 0, 1, 1},
          {"dering", kSwitch, 0, 1, 0},
          {"dering-amount", kNumber, 0, 100, 50}}},
        {"multiscale-sharpen",
         {{"very-small", kNumber, 0, 100, 0},
          {"small", kNumber, 0, 100, 0},
          {"medium", kNumber, 0, 100, 0},
          {"large", kNumber, 0, 100, 0},
          {"very-large", kNumber, 0, 100, 0},
          {"halo-reduction", kNumber, 0, 100, 100},
          {"filter", kChoice, 0, 3, 2, kShapes}}},
        {"multiscale-contrast",
         {{"small", kNumber, 0, 100, 0},
          {"medium", kNumber, 0, 100, 0},
          {"large", kNumber, 0, 100, 0},
          {"shadows", kTriple, 0, 100, 0},
          {"midtones", kTriple, 0, 100, 0},
          {"highlights", kTriple, 0, 100, 0},
          {"strength", kNumber, 0, 100, 50},
          {"protect-edges", kSwitch, 0, 1, 1}}},
        {"wavelet-sharpen",
         {{"very-small", kNumber, 0, 100, 0},
          {"small", kNumber, 0, 100, 0},
          {"medium", kNumber, 0, 100, 0},
          {"large", kNumber, 0, 100, 0},
          {"very-large", kNumber, 0, 100, 0},
          {"suppress-halos", kSwitch, 0, 1, 0}}},
    };
    // Each filter must be registered, offer a preview and have exactly these options; the traces
    // label any failure with the filter and option names.
    for (const Filter& f : filters) {
        SCOPED_TRACE(std::string(f.name));
        const FilterDefinition* filter = FindFilter(f.name);
        ASSERT_NE(filter, nullptr);
        EXPECT_TRUE(filter->preview);
        ASSERT_EQ(filter->options.size(), f.options.size());
        for (std::size_t i = 0; i < f.options.size(); ++i) {
            const Promised& want = f.options[i];
            const OptionSpec& got = filter->options[i];
            SCOPED_TRACE(std::string(want.name));
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_DOUBLE_EQ(got.min, want.min);
            EXPECT_DOUBLE_EQ(got.max, want.max);
            EXPECT_DOUBLE_EQ(got.default_value, want.default_value);
            // Comparing against words means number, switch and triple options must have no choices
            // at all.
            EXPECT_EQ(got.choices, want.words);
        }
    }
}

}  // namespace
}  // namespace corvex::cli
