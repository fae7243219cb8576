// The track bar / edit pair: scalings both ways, rounding into the bar's range, a loaded
// position equal to the bar's own still reaching the edit, and the typed value kept when
// the pair is asked to.
#include "ui/track_edit_pair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ui/form.h"

namespace corvex::ui {
namespace {

TEST(RoundToPositionTest, HalvesToEvenWithinTheRange) {
    struct Case {
        double value;
        int want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{12.5, 12}, {13.5, 14}, {-0.4, 1},  {1000.6, 1000},
                          {inf, 1000}, {-inf, 1}, {NAN, 1}};
    for (const Case& c : cases) EXPECT_EQ(RoundToPosition(c.value, 1, 1000), c.want) << c.value;
}

struct PairForm : Form {
    PairForm() : Form(nullptr, "frmPair", "Pair") {}
    TrackBar track{this, "trkValue"};
    TNumEdit edit{this, "edtValue"};
};

double Log(std::int32_t position) { return std::pow(10.0, position / 1000.0) / 10.0; }
double Unlog(double value) { return std::log10(value * 10.0) * 1000.0; }

TEST(TrackEditPairTest, LoadingAndTypingKeepBarAndEditInStep) {
    struct Case {
        const char* scaling;
        bool keep_typed;
        int design_position;  // bar before loading; the edit shows something else
        int loaded;           // position loaded
        std::string shown_after_load;
        std::string typed;
        int position_after_typing;
        std::string shown_after_typing;
    };
    const Case cases[] = {
        {"linear", false, 1, 1, "1", "12.5", 12, "12"},
        {"linear", false, 1, 5000, "1000", "0", 1, "1"},
        {"percent", false, 200, 200, "2", "3.456", 346, "3.46"},
        {"log", false, 1340, 1340, "2.19", "15", 2000, "10"},
        {"log", false, 1340, 1000, "1", "0.05", 10, "0.1"},
        {"linear", true, 40, 40, "40", "150.25", 150, "150.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scaling) + " loaded " + std::to_string(c.loaded));
        PairForm form;
        form.track.SetRange(c.scaling == std::string("log") ? 10 : 1,
                            c.scaling == std::string("log") ? 2000 : 1000);
        form.edit.SetMinValue(0);
        form.edit.SetMaxValue(10000);
        form.track.SetPosition(c.design_position);
        form.edit.SetFloatValue(-1);  // out of step, as a form's design values can be
        const PairScaling scaling = c.scaling == std::string("log") ? PairScaling{Log, Unlog}
                                    : c.scaling == std::string("percent") ? LinearScaling(100.0)
                                                                          : LinearScaling();
        TTrackEditPair pair(form.track, form.edit, scaling, c.keep_typed);
        int shown = 0;
        pair.OnBarValueShown = [&] { ++shown; };

        pair.SetPosition(c.loaded);
        EXPECT_EQ(form.edit.Text(), c.shown_after_load);
        EXPECT_EQ(pair.Value(), std::stod(c.shown_after_load));
        EXPECT_GE(shown, 1);

        form.edit.SetText(c.typed);
        form.edit.OnUpdated(form.edit);  // what Enter does after filtering the text
        EXPECT_EQ(pair.Position(), c.position_after_typing);
        EXPECT_EQ(form.edit.Text(), c.shown_after_typing);
    }
}

}  // namespace
}  // namespace corvex::ui
