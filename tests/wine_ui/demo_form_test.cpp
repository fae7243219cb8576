// uidemo.exe under Wine: a dialog with every widget kind, its status and preview windows,
// driven by widget name through the same script actions testhost.exe offers. Each run keeps
// its screenshots in the build folder (shots/) for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/wine_support/wine_session.h"

namespace corvex::wine {
namespace {

namespace fs = std::filesystem;

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The "read NAME ..." line of a run's report.
std::string ReadLine(const ProgramRun& run, const std::string& name) {
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("read " + name + " ", 0) == 0) return line;
    return {};
}

Rect RectOf(const std::string& read_line) {
    std::smatch match;
    Rect rect;
    if (std::regex_search(read_line, match, std::regex(R"(rect=(-?\d+),(-?\d+),(\d+)x(\d+))"))) {
        rect = {std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4])};
    }
    return rect;
}

class DemoFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string skip = WineSession::SkipReason("tools/uidemo/uidemo.exe");
        if (!skip.empty()) GTEST_SKIP() << skip;
        demo_ = WineSession::Win64Dir() / "tools/uidemo/uidemo.exe";
        image_ = WineSession::WorkDir() / "picture.ppm";
        if (!fs::exists(image_)) MakePicture();
    }

    // The sample photograph as a PPM when imagemagick is there, else a drawn pattern.
    void MakePicture() {
        const std::string command =
            "convert '" CORVEX_SAMPLES_DIR "/astronaut.png' -depth 8 'ppm:" + image_.string() +
            "' 2>/dev/null";
        if (std::system(command.c_str()) == 0 && fs::exists(image_)) return;
        std::ofstream out(image_, std::ios::binary);
        out << "P6\n640 480\n255\n";
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                out.put(char(x * 255 / 640)).put(char(y * 255 / 480)).put(char(90));
    }

    ProgramRun Demo(const std::string& script, const std::string& shot_prefix) {
        const fs::path file = WineSession::WorkDir() / (shot_prefix + "script.txt");
        std::ofstream(file) << script;
        ProgramRun run = WineSession::Wine(
            {WineSession::WindowsPath(demo_), "--image", WineSession::WindowsPath(image_),
             "--script", "@" + WineSession::WindowsPath(file)},
            {.shots_dir = CORVEX_SHOTS_DIR, .shot_prefix = shot_prefix});
        EXPECT_FALSE(run.timed_out) << "uidemo hung:\n" << run.output;
        return run;
    }

    fs::path demo_;
    fs::path image_;
};

// Every widget kind, found by name and used as a person would; the coupled track bar and
// numeric edit follow each other through their events; the preview window, its navigator
// and the About box open beside the dialog.
TEST_F(DemoFormTest, EveryWidgetKindIsDrivenByName) {
    const ProgramRun run = Demo(R"(wait-visible frmDemo
wait-visible frmPreview
pause 300
mark widgets
pause 1000
track trkAmount 40
wait-text edtAmount 40
type edtAmount 75
enter edtAmount
wait-value trkAmount 75
wheel edtAmount 3
wait-text edtAmount 78
wait-value trkAmount 78
click chkLive
wait-text lblSize "live on"
wait-value chkLive 1
select cmbMethod 2
wait-text lblMethod "Method: Landweber"
tab pgcPages 1
wait-visible lblAbout
click btnLarge
wait-text lblSize "size: large"
wait-value btnLarge 1
wait-value btnSmall 0
drag imgPreview 300 300 200 250
wait-text lblAbout "Section 11,11"
down btnBefore 5 5
pause 300
mark before
pause 1000
up btnBefore 5 5
pause 300
mark changed
pause 1000
click btnNavigator
wait-visible frmNavigator
pause 300
mark navigator
pause 1000
read frmDemo
read frmPreview
read pgcPages
click btnAbout
wait-visible frmAbout
pause 300
mark about
pause 1000
click frmAbout.btnOK
wait-hidden frmAbout
click frmDemo.btnOK
)",
                                "widgets-");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("fail:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("modal result 1"), std::string::npos) << run.output;
    EXPECT_NE(ReadLine(run, "pgcPages").find("value=1"), std::string::npos) << run.output;
    EXPECT_FALSE(run.screenshots.empty()) << run.output;

    // The preview window stands at the dialog's right edge, tops level.
    const Rect dialog = RectOf(ReadLine(run, "frmDemo"));
    const Rect preview = RectOf(ReadLine(run, "frmPreview"));
    EXPECT_GT(dialog.width, 420);
    EXPECT_EQ(preview.left, dialog.left + dialog.width) << run.output;
    EXPECT_EQ(preview.top, dialog.top) << run.output;
}

// The native edit sends every typed character through the numeric edit's key filter; Enter
// and the wheel commit, clamped to 0..100.
TEST_F(DemoFormTest, NumericEditFiltersKeysAndCommits) {
    struct Case {
        const char* actions;
        const char* text;
    };
    const Case cases[] = {
        {"type edtAmount 12.5x", "12.5"},                // letters never reach the text
        {"type edtAmount 1.2.3", "1.23"},                // one decimal separator only
        {"type edtAmount 7,5", "7.5"},                   // either key types the user's separator
        {"type edtAmount 300; enter edtAmount", "100"},  // Enter clamps to the maximum
        {"type edtAmount 99.5; wheel edtAmount 1", "100"},
        {"wheel edtAmount 2", "100"},  // never past the bound
        {"type edtAmount 25; caret edtAmount 1; keys edtAmount -", "-25"},
        // "-25" reads as the minimum 0, so toggling again writes "0", not "25".
        {"caret edtAmount 1; keys edtAmount -", "0"},
    };
    std::string script = "wait-visible frmDemo\n";
    for (const Case& c : cases)
        script += std::string(c.actions) + "\nexpect edtAmount \"" + c.text + "\"\n";
    script += "type edtAmount 42\nenter edtAmount\nwait-value trkAmount 42\nclick btnCancel\n";
    const ProgramRun run = Demo(script, "numedit-");
    EXPECT_EQ(run.exit_code, 1) << run.output;  // Cancel
    EXPECT_EQ(run.output.find("fail:"), std::string::npos) << run.output;
}

// A job on a worker thread: the status window appears below the dialog, follows the posted
// progress messages, and hides (back to "Idle") when the done message arrives.
TEST_F(DemoFormTest, StatusWindowFollowsTheWorkersMessages) {
    const ProgramRun run = Demo(R"(wait-visible frmDemo
track trkAmount 60
click btnRun
wait-visible frmStatus
read btnRun
read frmStatus
pause 400
mark running
pause 1000
wait-hidden frmStatus 20000
wait-text lblAbout "Job done."
wait-enabled btnOK
read lblStatus
read pgsProgress
read pgsJob
click btnOK
)",
                                "status-");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(ReadLine(run, "lblStatus").find("text=\"Idle\""), std::string::npos) << run.output;
    EXPECT_NE(ReadLine(run, "pgsProgress").find("value=0"), std::string::npos) << run.output;
    EXPECT_NE(ReadLine(run, "pgsJob").find("value=100"), std::string::npos) << run.output;
    EXPECT_NE(ReadLine(run, "frmStatus").find("text=\"Status\""), std::string::npos);
    EXPECT_NE(ReadLine(run, "btnRun").find("enabled=0"), std::string::npos) << run.output;
}

// Keys reach the dialog through its message loop: Enter presses the default button and
// Escape the cancel button, wherever the focus is; Enter inside the numeric edit commits it
// instead.
TEST_F(DemoFormTest, EnterAndEscapePressTheDefaultAndCancelButtons) {
    struct Case {
        const char* script;
        int exit_code;
    };
    const Case cases[] = {
        {"wait-visible frmDemo; key trkAmount enter", 0},
        {"wait-visible frmDemo; key chkLive escape", 1},
        {"wait-visible frmDemo; type edtAmount 30; key edtAmount enter; wait-value trkAmount 30; "
         "key cmbMethod escape",
         1},
    };
    int index = 0;
    for (const Case& c : cases) {
        const ProgramRun run = Demo(c.script, "keys" + std::to_string(++index) + "-");
        EXPECT_EQ(run.exit_code, c.exit_code) << c.script << "\n" << run.output;
    }
}

// testhost.exe calls the About selector of the test plug-in twice, unloading the DLL in
// between: the framework's About box opens each time, and nothing of ours stays behind.
TEST_F(DemoFormTest, AboutBoxFromTheHostsAboutSelector) {
    const fs::path testhost = WineSession::Win64Dir() / "tools/testhost/testhost.exe";
    const fs::path plugin = WineSession::Win64Dir() / "tools/testplugin/testplugin.8bf";
    if (!fs::exists(testhost) || !fs::exists(plugin)) GTEST_SKIP() << "testhost.exe not built";
    const ProgramRun run = WineSession::Wine(
        {WineSession::WindowsPath(testhost), "--plugin", WineSession::WindowsPath(plugin),
         "--about", "--repeat", "2", "--timeout", "90", "--script",
         "wait-visible frmAbout; pause 300; mark about; pause 1000; "
         "expect frmAbout.lblProcessor 64-bit; click frmAbout.btnOK; wait-hidden frmAbout"},
        {.env = {{"CORVEX_TESTPLUGIN_UI_ABOUT", "1"}},
         .shots_dir = CORVEX_SHOTS_DIR,
         .shot_prefix = "testhost-"});
    EXPECT_FALSE(run.timed_out) << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    for (const char* line : {"run1.script ok", "run2.script ok", "run1.selector.about 0",
                             "run1.message.count 0", "run1.dpi_awareness_changed 0",
                             "run1.unloaded 1", "run1.classes_left -", "run2.classes_left -"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

// A script that cannot go on reports why, closes the dialog and ends the program instead
// of leaving it open.
TEST_F(DemoFormTest, FailedScriptReportsAndCloses) {
    struct Case {
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"wait-visible frmDemo; click btnMissing", "btnMissing not found"},
        {"wait-visible frmDemo; click btnRun; click btnRun", "btnRun is disabled"},
        {"wait-visible frmDemo; wait-text lblSize nothing 300", "lblSize shows \"size: small\""},
        {"wait-visible frmDemo; track cmbMethod 3", "cmbMethod is not a track bar"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const ProgramRun run = Demo(c.script, "fail" + std::to_string(++index) + "-");
        EXPECT_EQ(run.exit_code, 2) << c.script << "\n" << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.script << "\n" << run.output;
    }
}

// At 144 pixels per inch every logical size grows by half; the host's DPI awareness is
// never touched, so the setting reaches us through the system's own report.
TEST_F(DemoFormTest, LayoutScalesWithTheScreensDpi) {
    ASSERT_TRUE(WineSession::SetRegistry("HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD",
                                         "144"));
    const ProgramRun run = Demo(R"(wait-visible frmPreview 30000
pause 300
mark dpi144
pause 1000
read frmDemo
read btnOK
read imgPreview
click btnCancel
)",
                                "dpi144-");
    WineSession::SetRegistry("HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD", "96");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    const Rect ok = RectOf(ReadLine(run, "btnOK"));
    const Rect image = RectOf(ReadLine(run, "imgPreview"));
    EXPECT_EQ(ok.width, 135) << run.output;  // 90 logical
    EXPECT_EQ(ok.height, 42) << run.output;  // 28 logical
    EXPECT_EQ(image.width, 750) << run.output;
}

}  // namespace
}  // namespace corvex::wine
