/*
 * Exercises the widget layer through a headless driver that acts as the user. One form holds a
 * control of each kind and logs every event as name.event, so tests compare the log. Changes made
 * in code raise only the events the tests expect, mostly only when the value really moves, and
 * driver actions are refused for disabled or hidden controls. Further tests cover grouped speed
 * buttons, page visibility, updates pushed to platform peers, font inheritance and the removal of
 * destroyed children.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui_headless.h"
#include "ui/form.h"
#include "ui/test_driver.h"

namespace corvex::ui {
namespace {

// A small form with one control of each kind, recording the events they raise.
class WidgetForm : public Form {
  public:
    // Every handler appends to events, so the order of entries is the order in which the controls
    // raised them.
    WidgetForm() : Form(nullptr, "frmWidgets") {
        trkAmount.SetRange(0, 100);
        trkAmount.OnChange = [this](Widget& w) { events.push_back(w.Name() + ".change"); };
        cmbKind.SetItems({"one", "two", "three"});
        cmbKind.OnClick = [this](Widget& w) { events.push_back(w.Name() + ".click"); };
        cmbKind.OnChange = [this](Widget& w) { events.push_back(w.Name() + ".change"); };
        chkOption.OnClick = [this](Widget& w) { events.push_back(w.Name() + ".click"); };
        btnGo.OnClick = [this](Widget& w) { events.push_back(w.Name() + ".click"); };
        // Sharing group index 1 makes btnA and btnB a group in which pressing one releases the
        // other.
        btnA.SetGroupIndex(1);
        btnB.SetGroupIndex(1);
        pgcPages.OnChange = [this](Widget& w) { events.push_back(w.Name() + ".change"); };
    }

    std::vector<std::string> events;
    GroupBox grpSettings{this, "grpSettings", "Settings"};
    TrackBar trkAmount{&grpSettings, "trkAmount"};
    ComboBox cmbKind{&grpSettings, "cmbKind"};
    CheckBox chkOption{&grpSettings, "chkOption", "Option"};
    Button btnGo{this, "btnGo", "Go"};
    SpeedButton btnA{this, "btnA"};
    SpeedButton btnB{this, "btnB"};
    PageControl pgcPages{this, "pgcPages"};
    TabSheet tabFirst{&pgcPages, "tabFirst", "First"};
    TabSheet tabSecond{&pgcPages, "tabSecond", "Second"};
    Label lblOnSecond{&tabSecond, "lblOnSecond", "Second page"};
};

class WidgetsTest : public ::testing::Test {
  protected:
    // The log is cleared after Show, so each test sees only the events it causes itself.
    WidgetsTest() {
        form.Show();
        form.events.clear();
    }
    WidgetForm form;
    testing::Driver driver;
};

// Trace: 40 moves the bar and logs a change, the second 40 is no move, 250 is clamped to 100 and
// logs one, and SetMax(50) pulls 100 down to 50 for the third.
TEST_F(WidgetsTest, TrackBarPositionInCodeClampsAndRaisesChangeOnlyWhenItMoves) {
    form.trkAmount.SetPosition(40);
    form.trkAmount.SetPosition(40);
    form.trkAmount.SetPosition(250);
    EXPECT_EQ(form.trkAmount.Position(), 100);
    form.trkAmount.SetMax(50);  // the range change moves the position
    EXPECT_EQ(form.trkAmount.Position(), 50);
    EXPECT_EQ(form.events, (std::vector<std::string>{"trkAmount.change", "trkAmount.change",
                                                     "trkAmount.change"}));
    form.events.clear();
    EXPECT_TRUE(driver.SetTrackBar("trkAmount", 7));
    EXPECT_EQ(form.trkAmount.Position(), 7);
    EXPECT_EQ(form.events, (std::vector<std::string>{"trkAmount.change"}));
}

// Index 7 is past the three items, so the combo ends with no selection at -1.
TEST_F(WidgetsTest, ComboIndexInCodeIsSilentUserPickRaisesClickAndChange) {
    form.cmbKind.SetItemIndex(2);
    EXPECT_EQ(form.cmbKind.Text(), "three");
    form.cmbKind.SetItemIndex(7);
    EXPECT_EQ(form.cmbKind.ItemIndex(), -1);
    EXPECT_TRUE(form.events.empty());
    EXPECT_TRUE(driver.SelectItem("cmbKind", 1));
    EXPECT_EQ(form.cmbKind.ItemIndex(), 1);
    EXPECT_EQ(form.events, (std::vector<std::string>{"cmbKind.click", "cmbKind.change"}));
}

// The second SetChecked(true) changes nothing and raises no click; the driver's click unchecks the
// box and raises the second one.
TEST_F(WidgetsTest, CheckBoxStateInCodeRaisesClickWhenItChanges) {
    form.chkOption.SetChecked(true);
    form.chkOption.SetChecked(true);
    EXPECT_EQ(form.events.size(), 1u);
    EXPECT_TRUE(driver.Click("chkOption"));
    EXPECT_FALSE(form.chkOption.Checked());
    EXPECT_EQ(form.events.size(), 2u);
}

// Driver actions return false when the control can't take them, and nothing is logged for them.
TEST_F(WidgetsTest, DisabledOrHiddenControlsIgnoreTheUser) {
    form.btnGo.SetEnabled(false);
    EXPECT_FALSE(driver.Click("btnGo"));
    form.btnGo.SetEnabled(true);
    form.grpSettings.SetVisible(false);  // hides the controls inside it
    EXPECT_FALSE(driver.Showing("trkAmount"));
    EXPECT_FALSE(driver.SetTrackBar("trkAmount", 5));
    form.grpSettings.SetVisible(true);
    EXPECT_TRUE(driver.Click("btnGo"));
    EXPECT_EQ(form.events, (std::vector<std::string>{"btnGo.click"}));
}

TEST_F(WidgetsTest, GroupedSpeedButtonsKeepOneDown) {
    driver.Click("btnA");
    EXPECT_TRUE(form.btnA.Down());
    driver.Click("btnB");
    EXPECT_FALSE(form.btnA.Down());
    EXPECT_TRUE(form.btnB.Down());
    form.btnA.SetDown(true);
    EXPECT_FALSE(form.btnB.Down());
}

// Switching the page in code is silent; only the driver's pick raises pgcPages.change.
TEST_F(WidgetsTest, PageControlShowsOnlyTheActivePage) {
    EXPECT_EQ(form.pgcPages.PageCount(), 2);
    EXPECT_TRUE(driver.Showing("tabFirst"));
    EXPECT_FALSE(driver.Showing("lblOnSecond"));
    form.pgcPages.SetActivePageIndex(1);
    EXPECT_TRUE(form.events.empty());
    EXPECT_TRUE(driver.Showing("lblOnSecond"));
    EXPECT_TRUE(driver.SelectPage("pgcPages", 0));
    EXPECT_FALSE(driver.Showing("lblOnSecond"));
    EXPECT_EQ(form.events, (std::vector<std::string>{"pgcPages.change"}));
}

TEST_F(WidgetsTest, ProgressBarKeepsPositionInRange) {
    ProgressBar bar(&form, "pgsBar");
    const struct {
        int set;
        int shown;
    } cases[] = {{0, 0}, {50, 50}, {100, 100}, {150, 100}, {-3, 0}};
    for (const auto& c : cases) {
        bar.SetPosition(c.set);
        EXPECT_EQ(bar.Position(), c.shown) << c.set;
    }
}

// Setting the same caption twice sends a single kCaption update to the peer. A label made after
// Show gets a peer at once, and its caption is already counted once.
TEST_F(WidgetsTest, StateChangesReachThePeerAndWidgetsCreatedLaterGetOne) {
    using platform::StateField;
    const int before = platform::headless::UpdateCount(*form.btnGo.Peer(), StateField::kCaption);
    form.btnGo.SetCaption("Run");
    form.btnGo.SetCaption("Run");
    EXPECT_EQ(platform::headless::UpdateCount(*form.btnGo.Peer(), StateField::kCaption),
              before + 1);
    Label late(&form.grpSettings, "lblLate", "late");
    ASSERT_NE(late.Peer(), nullptr);
    // Its caption, set after its peer was made, reached the peer.
    EXPECT_EQ(platform::headless::UpdateCount(*late.Peer(), StateField::kCaption), 1);
    EXPECT_EQ(testing::FindWidget("lblLate"), &late);
}

// The form's font reaches the group and its labels, including one created after the font was set,
// while a label given its own font keeps it and drops ParentFont.
TEST(WidgetTreeTest, ControlsFollowTheFormsFontUntilGivenTheirOwn) {
    Form form(nullptr, "frmFonts");
    GroupBox group(&form, "grpFonts");
    Label plain(&group, "lblPlain");
    Label own(&group, "lblOwn");
    own.SetFont({"Segoe UI", 16, true});
    form.SetFont({"Tahoma", 8});
    Label late(&group, "lblLate");
    EXPECT_EQ(group.Font().face, "Tahoma");
    EXPECT_EQ(plain.Font().point_size, 8);
    EXPECT_EQ(late.Font().face, "Tahoma");
    EXPECT_EQ(own.Font().face, "Segoe UI");
    EXPECT_FALSE(own.ParentFont());
}

// Leaving the scope destroys the label and the group, and after that the form's child list and
// name lookup no longer see either.
TEST(WidgetTreeTest, ChildrenLeaveTheirParentWhenDestroyed) {
    Form form(nullptr, "frmTree");
    {
        GroupBox group(&form, "grpTemp");
        Label label(&group, "lblTemp");
        EXPECT_EQ(form.FindChild("lblTemp"), &label);
        EXPECT_EQ(label.OwnerForm(), &form);
    }
    EXPECT_TRUE(form.Children().empty());
    EXPECT_EQ(form.FindChild("lblTemp"), nullptr);
}

}  // namespace
}  // namespace corvex::ui
