// tessel.8bf as a host runs it: testhost.exe loads the DLL under Wine and drives its dialog
// by widget name. Sliders, a new filter and a moved preview section followed by OK must
// leave exactly the pixels the command-line tool gives for the same settings; Cancel during
// OK must leave the host's image alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine_support/testhost_run.h"

namespace corvex::wine {
namespace {

// Larger than the preview, so that dragging moves its section.
constexpr int kWidth = 620;
constexpr int kHeight = 540;

class TesselTesthostTest : public TesthostTest {
  protected:
    TesselTesthostTest() : TesthostTest("tessel", "plugins/tessel/tessel.8bf") {}
};

TEST_F(TesselTesthostTest, DescriptorNamesTheFilter) {
    const HostRun run = host_.RunAbout();
    EXPECT_EQ(run.report.at("run1.pipl.name"), "Multiscale Sharpen...");
    EXPECT_EQ(run.report.at("run1.pipl.catg"), "Corvex (64-bit)");
    EXPECT_EQ(run.report.at("run1.pipl.mode"), "51000000");
}

// On 8-bit RGB and 16-bit grey: wait for the first preview, move two sliders (each
// recombines the preview), pick another filter, drag the section (both build the layers
// again), press OK. The host's output equals the tool's result with the same settings.
TEST_F(TesselTesthostTest, SlidersFilterDragThenOkMatchTheCommandLineTool) {
    const std::string script = "wait-visible frmTessel 30000\n" + kWaitIdle +
                               "track trkD2 60\n"
                               "wait-text edtD2 60\n"
                               "track trkD3 40\n"
                               "wait-text edtD3 40\n" +
                               kWaitIdle + "select cmbFilter 0\n" + kWaitIdle +
                               "drag imgPreview 300 300 180 220\n" + kWaitIdle +
                               "read trkD2\n"
                               "click btnOK\n";
    for (const Mode& mode : {kRgb8, kGray16}) {
        SCOPED_TRACE(mode.name);
        const Picture picture = MakePicture(mode, kWidth, kHeight);
        ExpectOkSameAsTool(host_, picture, script, CORVEX_TOOL,
                           "multiscale-sharpen --quiet --small 60 --medium 40 --filter gaussian");
    }
}

// Cancel while OK builds the whole image's layers: the pre-calculation stops within a row or
// column, the host hears "user cancelled" and its output buffer stays as it was.
TEST_F(TesselTesthostTest, CancelDuringOkLeavesTheImage) {
    constexpr int kBigWidth = 3000, kBigHeight = 2400;
    const Bytes input = NoiseBytes(std::size_t(kBigWidth) * kBigHeight * 3);
    HostRun run = host_.Run({kRgb8, kBigWidth, kBigHeight, input,
                             "wait-visible frmTessel 30000\n"
                             "wait-enabled btnOK 60000\n"
                             "wait-hidden frmStatus 60000\n"
                             "track trkD1 80\n"
                             "pause 300\n"
                             "click btnOK\n"
                             "wait-text lblStatus Pre-calculating...\n"
                             "click btnCancel\n"});
    ExpectCancelledAndUnchanged(run, input);
}

}  // namespace
}  // namespace corvex::wine
