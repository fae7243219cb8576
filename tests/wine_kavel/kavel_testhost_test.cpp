// kavel.8bf as a host runs it: testhost.exe loads the DLL under Wine and drives its dialog
// by widget name. Two sliders, "Suppress halos" and a moved preview section followed by OK
// must leave exactly the pixels the command-line tool gives for the same settings; Cancel
// must leave the host's image alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine_support/testhost_run.h"

namespace corvex::wine {
namespace {

// Larger than the preview, so that dragging moves its section.
constexpr int kWidth = 620;
constexpr int kHeight = 540;

class KavelTesthostTest : public TesthostTest {
  protected:
    KavelTesthostTest() : TesthostTest("kavel", "plugins/kavel/kavel.8bf") {}
};

TEST_F(KavelTesthostTest, DescriptorNamesTheFilter) {
    const HostRun run = host_.RunAbout();
    EXPECT_EQ(run.report.at("run1.pipl.name"), "Wavelet Sharpen...");
    EXPECT_EQ(run.report.at("run1.pipl.catg"), "Corvex (64-bit)");
}

// On 8-bit RGB and 16-bit grey: wait for the first preview, move two sliders (each
// recombines the preview), toggle "Suppress halos" (its state then is read back: the run
// before may have stored it), drag the section (which pre-calculates again), press OK. The
// host's output equals the tool's result with the same settings.
TEST_F(KavelTesthostTest, SlidersSuppressHalosDragThenOkMatchTheTool) {
    const std::string script = "wait-visible frmPSKavel 30000\n" + kWaitIdle +
                               "track trkVerySmallDetail 40\n"
                               "wait-text edtVerySmallDetail 40\n"
                               "track trkSmallDetail 30\n"
                               "wait-text edtSmallDetail 30\n" +
                               kWaitIdle + "click chkSuppressHalos\n" + kWaitIdle +
                               "read chkSuppressHalos\n"
                               "drag imgPreview 300 300 180 220\n" +
                               kWaitIdle + "click btnOK\n";
    for (const Mode& mode : {kRgb8, kGray16}) {
        SCOPED_TRACE(mode.name);
        const Picture picture = MakePicture(mode, kWidth, kHeight, RampShade);
        const HostRun run = host_.Run({mode, kWidth, kHeight, HostBuffer(picture), script});
        ExpectFinished(run);

        const std::string halos = run.report.count("read") ? run.report.at("read") : "";
        ASSERT_NE(halos.find("kind=check"), std::string::npos) << run.report_text;
        const bool suppress_halos = halos.find(" value=1") != std::string::npos;
        ExpectSameAsTool(CORVEX_TOOL,
                         std::string("wavelet-sharpen --quiet --very-small 40 --small 30") +
                             (suppress_halos ? " --suppress-halos" : ""),
                         picture, run.output);
    }
}

// Cancel after a slider change: the host hears "user cancelled" and its output buffer stays
// as it was.
TEST_F(KavelTesthostTest, CancelLeavesTheImage) {
    const Bytes input = HostBuffer(MakePicture(kRgb8, kWidth, kHeight, RampShade));
    HostRun run = host_.Run({kRgb8, kWidth, kHeight, input,
                             "wait-visible frmPSKavel 30000\n"
                             "wait-enabled btnOK 60000\n"
                             "wait-hidden frmStatus 60000\n"
                             "track trkMediumDetail 80\n"
                             "pause 300\n"
                             "click btnCancel\n"});
    ExpectCancelledAndUnchanged(run, input);
}

}  // namespace
}  // namespace corvex::wine
