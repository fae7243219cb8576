// Multiscale.8bf as a host runs it: testhost.exe loads the DLL under Wine and drives its
// dialog by widget name. Sliders in "Global" and in "Shadows" mode and a moved preview
// section followed by OK must leave exactly the pixels the command-line tool gives for the
// same settings; Cancel must leave the host's image alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine_support/testhost_run.h"

namespace corvex::wine {
namespace {

// Larger than the preview, so that dragging moves its section.
constexpr int kWidth = 620;
constexpr int kHeight = 540;

class MultiscaleContrastTesthostTest : public TesthostTest {
  protected:
    MultiscaleContrastTesthostTest()
        : TesthostTest("mscontrast", "plugins/Multiscale/Multiscale.8bf") {}
};

TEST_F(MultiscaleContrastTesthostTest, DescriptorNamesTheFilter) {
    const HostRun run = host_.RunAbout();
    EXPECT_EQ(run.report.at("run1.pipl.name"), "Multiscale Contrast...");
    EXPECT_EQ(run.report.at("run1.pipl.catg"), "Corvex (64-bit)");
}

// On 8-bit RGB and 16-bit grey: wait for the first preview, move two sliders in "Global"
// mode, switch to "Shadows" and move the third (each recombines the preview), drag the
// section (which builds the planes again), press OK. The host's output equals the tool's
// result with the same settings.
TEST_F(MultiscaleContrastTesthostTest, GlobalAndShadowsSlidersDragThenOkMatchTheTool) {
    const std::string script = "wait-visible frmPSMultiscaleContrast 30000\n" + kWaitIdle +
                               "track trkD1G 50\n"
                               "wait-text edtD1G 50\n"
                               "track trkD2G 30\n"
                               "wait-text edtD2G 30\n" +
                               kWaitIdle +
                               "click btnShadows\n"
                               "track trkD3G 40\n"
                               "wait-text edtD3G 40\n" +
                               kWaitIdle + "drag imgPreview 300 300 180 220\n" + kWaitIdle +
                               "click btnOK\n";
    for (const Mode& mode : {kRgb8, kGray16}) {
        SCOPED_TRACE(mode.name);
        const Picture picture = MakePicture(mode, kWidth, kHeight, RampShade);
        ExpectOkSameAsTool(host_, picture, script, CORVEX_TOOL,
                           "multiscale-contrast --quiet --small 50 --medium 30 --shadows 50,30,40");
    }
}

// Cancel after a slider change: the host hears "user cancelled" and its output buffer stays
// as it was.
TEST_F(MultiscaleContrastTesthostTest, CancelLeavesTheImage) {
    const Bytes input = HostBuffer(MakePicture(kRgb8, kWidth, kHeight, RampShade));
    HostRun run = host_.Run({kRgb8, kWidth, kHeight, input,
                             "wait-visible frmPSMultiscaleContrast 30000\n"
                             "wait-enabled btnOK 60000\n"
                             "wait-hidden frmStatus 60000\n"
                             "track trkD1G 80\n"
                             "pause 300\n"
                             "click btnCancel\n"});
    ExpectCancelledAndUnchanged(run, input);
}

}  // namespace
}  // namespace corvex::wine
