// testhost's script language: what parses, and what is refused with the line named.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/testhost/ui_script.h"

namespace corvex::testhost {
namespace {

// The script mixes a comment line, a blank line, a trailing "# after" comment, a semicolon inside
// quotes and a CRLF line end, and exactly four actions must come out of it.
TEST(ScriptParse, ActionsFromLinesAndSemicolons) {
    const auto actions = ParseScript(
        "# comment\n"
        "wait-visible frmDemo 5000\n"
        "type edtAmount \"1; 2\"; enter edtAmount  # after\n"
        "\n"
        "mark \"two words\"\r\n");
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].verb, "wait-visible");
    EXPECT_EQ(actions[0].arguments, (std::vector<std::string>{"frmDemo", "5000"}));
    EXPECT_EQ(actions[1].arguments, (std::vector<std::string>{"edtAmount", "1; 2"}));
    EXPECT_EQ(actions[2].verb, "enter");
    EXPECT_EQ(actions[2].line, 3);
    EXPECT_EQ(actions[3].arguments, (std::vector<std::string>{"two words"}));
}

TEST(ScriptParse, RefusesWithTheLineNamed) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The third case checks only the argument count text, without the "script line" prefix,
    // because each message is matched as a substring.
    const Case cases[] = {
        {"click btnOK\npress btnOK", "script line 2: unknown action \"press\""},
        {"click", "script line 1: click takes 1 to 1 arguments"},
        {"drag img 1 2 3", "drag takes 5 to 5 arguments"},
        {"type edt \"open", "script line 1: unterminated quote"},
    };
    for (const Case& c : cases) {
        try {
            ParseScript(c.script);
            // Reaching this line means ParseScript accepted a script that every case expects it to
            // refuse with std::invalid_argument.
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ScriptParse, NumbersAreWholeIntegers) {
    // A leading minus is accepted, but trailing units and empty text are both refused.
    EXPECT_EQ(detail::Number("-12"), -12);
    EXPECT_THROW(detail::Number("12px"), std::invalid_argument);
    EXPECT_THROW(detail::Number(""), std::invalid_argument);
}

}  // namespace
}  // namespace corvex::testhost
