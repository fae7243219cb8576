#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace corvex::cli {
namespace {

// Every redraw is one line that starts with a carriage return and never reaches the last
// column (a full line would wrap and scroll), whatever the terminal's width and phase.
TEST(ProgressBar, PhasesRedrawOneLineWithinTheTerminal) {
    for (int columns : {8, 20, 40, 80, 200}) {
        std::ostringstream out;
        {
            ProgressBar bar(out, true, "reading", columns);
            for (const char* phase : {"reading", "simple-deconvolution", "writing"}) {
                bar.SetPhase(phase);
                for (int percent : {0, 1, 33, 99, 100, 100}) bar.Report(percent);
            }
        }
        const std::string text = out.str();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line only";
        std::size_t start = 0;
        while ((start = text.find('\r', start)) != std::string::npos) {
            const std::size_t end = text.find_first_of("\r\n", start + 1);
            EXPECT_LT(end - start - 1, static_cast<std::size_t>(columns)) << columns;
            start = end;
        }
        if (columns >= 40) {
            EXPECT_NE(text.find("writing [####"), std::string::npos) << text;
        }
        EXPECT_NE(text.find("100%"), std::string::npos);
    }
    std::ostringstream silent;
    { ProgressBar bar(silent, false, "reading", 80); bar.Report(50); }
    EXPECT_EQ(silent.str(), "");
}

}  // namespace
}  // namespace corvex::cli
