/*
 * Checks the numeric edit control: how its text is read as a clamped number, how values are
 * written back as text, which typed keys it keeps, and how Enter, the minus key and the mouse
 * wheel change the value. Reading clamps to the bounds, but writing from code does not. Only Enter
 * and the wheel raise OnUpdated. The fixture counts OnUpdated calls and drains shown error
 * messages, so a test can assert exactly which user actions reported a change and which failures
 * were shown. The decimal separator is process-wide, and the tests set it per case.
 */
#include "ui/num_edit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/messages.h"
#include "ui/form.h"
#include "ui/test_driver.h"

namespace corvex::ui {
namespace {

class NumEditTest : public ::testing::Test {
  protected:
    // KeyFilter changes the separator for each case, so the fixture sets it on entry and resets it
    // in the destructor. Messages left by earlier tests are discarded so that only this test's
    // messages are counted.
    NumEditTest() {
        SetDecimalSeparator('.');
        form.Show();
        edit.OnUpdated = [this](Widget&) { ++updates; };
        platform::TakeShownErrorMessages();
    }
    ~NumEditTest() override { SetDecimalSeparator('.'); }

    void SetText(const std::string& text) {
        // Empties the control through the driver, then assigns, so KeyFilter types each case into
        // an empty control.
        driver.ReplaceText("edtValue", "");
        edit.SetText(text);
    }

    Form form{nullptr, "frmNumEdit"};
    TNumEdit edit{&form, "edtValue"};
    testing::Driver driver;
    int updates = 0;
};

TEST(FormatFloat2Test, PatternWithAtMostTwoDecimals) {
    const struct {
        double value;
        char separator;
        const char* text;
    } cases[] = {
        {12.346, '.', "12.35"},  {40, '.', "40"},
        {0.5, '.', "0.5"},       {0, '.', "0"},
        {-1.5, '.', "-1.5"},     {0.125, '.', "0.13"},
        {1.005, '.', "1"},       {99.999, '.', "100"},
        {-0.001, '.', "0"},      {1234567.891, '.', "1234567.89"},
        {0.5, ',', "0,5"},       {10.1, ',', "10,1"},
        {-254.995, '.', "-255"},
    };
    // Results keep at most two decimals and drop trailing zeros, and -0.001 shows that a value
    // rounding to zero prints without a sign. 1.005 gives 1 because its nearest double lies just
    // below 1.005, while 0.125 is exact and rounds up to 0.13.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat2(c.value, c.separator), c.text) << c.value;
    }
}

// Blanks around the number and exponent notation are accepted on reading. The clamp to [0, 255]
// changes the value read, not the text.
TEST_F(NumEditTest, ReadingClampsAndEmptyReadsZero) {
    edit.SetMinValue(0);
    edit.SetMaxValue(255);
    const struct {
        const char* text;
        double value;
    } cases[] = {{"300", 255}, {"", 0}, {"-5", 0}, {"12.5", 12.5}, {" 7 ", 7}, {"1e2", 100}};
    for (const auto& c : cases) {
        edit.SetText(c.text);
        EXPECT_EQ(edit.FloatValue(), c.value) << c.text;
    }
    // Writing does not clamp.
    edit.SetFloatValue(300);
    EXPECT_EQ(edit.Text(), "300");
}

TEST_F(NumEditTest, UnsetBoundsReadEverythingAsZeroAndMinWinsWhenCrossed) {
    edit.SetText("42");
    // Before any bound is set, 42 reads as 0, so the initial bounds hold every reading at 0. With
    // the minimum of 10 above the maximum of 5, 7 reads as 10.
    EXPECT_EQ(edit.FloatValue(), 0);
    edit.SetMinValue(10);
    edit.SetMaxValue(5);
    edit.SetText("7");
    EXPECT_EQ(edit.FloatValue(), 10);
}

TEST_F(NumEditTest, EnterCommitsClampedValueAndRaisesUpdated) {
    edit.SetMaxValue(255);
    // ReplaceText changes the text without raising OnUpdated. Enter reads the value, clamped to
    // 255, and writes it back as the text.
    driver.ReplaceText("edtValue", "300");
    EXPECT_EQ(updates, 0);
    driver.PressEnter("edtValue");
    EXPECT_EQ(edit.Text(), "255");
    EXPECT_EQ(updates, 1);
    // Writing from code never raises it.
    edit.SetFloatValue(3);
    EXPECT_EQ(updates, 1);
}

TEST_F(NumEditTest, KeyFilter) {
    edit.SetMinValue(-1000);
    edit.SetMaxValue(1000);
    const struct {
        char separator;
        bool allow_dec;
        const char* typed;
        const char* text;
    } cases[] = {
        {'.', true, "1.5", "1.5"},
        {'.', true, "1,5", "1.5"},  // either key types the locale's separator
        {',', true, "1.5", "1,5"},
        {',', true, "1,5", "1,5"},
        {'.', true, "1.5.2", "1.52"},  // a second separator is dropped
        {',', true, "1.2,3", "1,23"},
        {'.', false, "1.5", "15"},
        {'.', true, "a1b2 c\x16", "12"},  // letters, blanks and Ctrl+V dropped
        {'.', true, "123\b4", "124"},
        {'.', true, "-5", "-5"},  // minus at the start is typed
    };
    for (const auto& c : cases) {
        // The separator, the decimals setting and an emptied text are set up anew for each case,
        // so no case sees the text left by the one before.
        SetDecimalSeparator(c.separator);
        edit.SetAllowDec(c.allow_dec);
        SetText("");
        driver.TypeText("edtValue", c.typed);
        EXPECT_EQ(edit.Text(), c.text) << c.typed << " with '" << c.separator << "'";
    }
}

TEST_F(NumEditTest, MinusTogglesSignAndMovesCaret) {
    edit.SetMinValue(-100);
    edit.SetMaxValue(100);
    edit.SetText("25");
    // Caret 1 lies between the 2 and the 5. Adding the sign moves the caret to 2, so it stays in
    // front of the 5, and removing the sign moves it back. Toggling raises no OnUpdated.
    driver.SetCaret("edtValue", 1);
    driver.TypeText("edtValue", "-");
    EXPECT_EQ(edit.Text(), "-25");
    EXPECT_EQ(edit.SelStart(), 2);
    driver.TypeText("edtValue", "-");
    EXPECT_EQ(edit.Text(), "25");
    EXPECT_EQ(edit.SelStart(), 1);
    EXPECT_EQ(updates, 0);

    // With a lower bound of 0 the negated value reads as 0.
    edit.SetMinValue(0);
    driver.SetCaret("edtValue", 1);
    driver.TypeText("edtValue", "-");
    EXPECT_EQ(edit.Text(), "-25");
    // The second press starts from -25, which now reads as 0 under the new bound, so the text
    // becomes 0 rather than 25.
    driver.TypeText("edtValue", "-");
    EXPECT_EQ(edit.Text(), "0");
}

TEST_F(NumEditTest, WheelStepsByIncrementAndStopsAtBounds) {
    edit.SetMinValue(0);
    edit.SetMaxValue(255);
    edit.SetFloatValue(254.5);
    // Stepping up from 254.5 stops at 255. A step taken at the bound still returns true and still
    // counts an update, hence two.
    EXPECT_TRUE(driver.Wheel("edtValue", 1));
    EXPECT_EQ(edit.Text(), "255");
    EXPECT_TRUE(driver.Wheel("edtValue", 1));
    EXPECT_EQ(edit.Text(), "255");
    EXPECT_EQ(updates, 2);

    edit.SetIncrement(0.1);
    edit.SetFloatValue(0.15);
    // 0.15 - 0.1 = 0.05. The next step would reach -0.05 and is clamped to 0. Three notches then
    // move by 3 * 0.1 at once, and the count rises by one per notch, which makes 4 + 3.
    driver.Wheel("edtValue", -1);
    EXPECT_EQ(edit.Text(), "0.05");
    driver.Wheel("edtValue", -1);
    EXPECT_EQ(edit.Text(), "0");
    driver.Wheel("edtValue", 3);
    EXPECT_EQ(edit.Text(), "0.3");
    EXPECT_EQ(updates, 4 + 3);
}

TEST_F(NumEditTest, TextThatIsNotANumberFailsWithConversionError) {
    edit.SetMaxValue(10);
    // Each text fails to convert, and is not clamped, because it holds no number.
    for (const char* text : {"-", ".", "1-2", "--1"}) {
        edit.SetText(text);
        EXPECT_THROW(edit.FloatValue(), std::invalid_argument) << text;
    }
    SetText("");
    // Typing '-' into the empty control keeps it. Enter then fails to read it, shows the
    // conversion message once, and leaves the text and the update count as they were.
    driver.TypeText("edtValue", "-\r");
    EXPECT_EQ(edit.Text(), "-");  // the text stays
    EXPECT_EQ(updates, 0);
    const auto shown = platform::TakeShownErrorMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "'-' is not a valid floating point value");
    // A comma where the user writes points is not a number either.
    edit.SetText("1,5");
    EXPECT_THROW(edit.FloatValue(), std::invalid_argument);
}

TEST_F(NumEditTest, IntegerValue) {
    edit.SetAllowDec(false);
    edit.SetMinValue(10);
    edit.SetMaxValue(255.4);
    const struct {
        const char* text;
        int value;
    } cases[] = {{"300", 255}, {"3", 10}, {"100", 100}, {"", 10}};
    for (const auto& c : cases) {
        edit.SetText(c.text);
        EXPECT_EQ(edit.IntegerValue(), c.value) << c.text;
    }
    edit.SetIntegerValue(42);
    EXPECT_EQ(edit.Text(), "42");
    edit.SetFloatValue(2.5);  // rounds halves to even without decimals
    EXPECT_EQ(edit.Text(), "2");
    edit.SetText("1.5");
    // With decimals disallowed, a fraction in the text is rejected rather than rounded.
    EXPECT_THROW(edit.IntegerValue(), std::invalid_argument);

    edit.SetAllowDec(true);
    edit.SetText("7");
    edit.SetIntegerValue(42);  // ignored with decimals allowed
    EXPECT_EQ(edit.Text(), "7");
}

TEST_F(NumEditTest, DisabledEditTakesNoInput) {
    edit.SetMaxValue(100);
    edit.SetEnabled(false);
    // Both calls return false on the disabled control, and the text keeps its initial 0.
    EXPECT_FALSE(driver.TypeText("edtValue", "5\r"));
    EXPECT_FALSE(driver.Wheel("edtValue", 1));
    EXPECT_EQ(edit.Text(), "0");
    EXPECT_EQ(updates, 0);
}

}  // namespace
}  // namespace corvex::ui
