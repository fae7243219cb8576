// Every plug-in's settings table is whole: its dialog's defaults lie inside their ranges,
// each list has a word per item, and the tool offers exactly the table's options.
#include <gtest/gtest.h>

#include <string>

#include "cli/filter_registry.h"
#include "plugins/Denoise/denoise_settings.h"
#include "plugins/halden/sd_settings.h"
#include "plugins/morrow/gd_settings.h"
#include "plugins/tessel/tessel_settings.h"

namespace corvex::cli {
namespace {

TEST(SettingsTablesTest, DefaultsInsideRangesAndTheToolOffersEveryOption) {
    struct Case {
        const char* filter;
        const ui::SettingsTable* table;
    };
    // Each command name the tool accepts is paired with the settings table of the plug-in behind
    // it.
    const Case cases[] = {{"denoise", &denoise::kDenoiseSettings},
                          {"simple-deconvolution", &halden::kSDDeconvolutionSettings},
                          {"multiscale-sharpen", &tessel::kTesselSettings},
                          {"deconvolution", &morrow::kGDSettings}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const FilterDefinition* filter = FindFilter(c.filter);
        ASSERT_NE(filter, nullptr);
        // The option counts must match and the options must follow the table's order: option i is
        // named by entry i's option field.
        ASSERT_EQ(filter->options.size(), c.table->size());
        for (std::size_t i = 0; i < c.table->size(); ++i) {
            const ui::SettingEntry& setting = (*c.table)[i];
            SCOPED_TRACE(std::string(setting.key));
            EXPECT_EQ(filter->options[i].name, setting.option);
            switch (setting.kind) {
                // A slider-like entry keeps two defaults, the stored position and the shown value,
                // and each must lie within its own closed range.
                case ui::SettingKind::kPosition:
                    EXPECT_GE(setting.stored_default, setting.position_min);
                    EXPECT_LE(setting.stored_default, setting.position_max);
                    EXPECT_GE(setting.value_default, setting.value_min);
                    EXPECT_LE(setting.value_default, setting.value_max);
                    break;
                case ui::SettingKind::kItem:
                    // items and words are parallel lists, and the stored default is an index into
                    // them, so it must satisfy 0 <= default < size.
                    EXPECT_EQ(setting.items.size(), setting.words.size());
                    EXPECT_GE(setting.stored_default, 0);
                    EXPECT_LT(setting.stored_default, int(setting.items.size()));
                    break;
                case ui::SettingKind::kSwitch:
                    // A switch stores its default as 0 or 1; any other number is refused.
                    EXPECT_TRUE(setting.stored_default == 0 || setting.stored_default == 1);
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace corvex::cli
