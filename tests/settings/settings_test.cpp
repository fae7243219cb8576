/*
 * Tests the plug-in settings layer on top of the profile functions, inside a TempConfig root. It
 * checks where the settings file lives, and that SettingsSection returns the caller's default for
 * anything missing or unparsable. It checks the accepted integer forms (decimal, 0x and $ hex),
 * that integers back the bools and that floats accept a comma. Writing must create the folder,
 * change only the one key and throw with the file name when refused. The fast FFT switch is read
 * from its own file and is on unless explicitly set to 0.
 */
#include "ui/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "temp_config.h"

namespace corvex::ui {
namespace {

using corvex::testing::TempConfig;

TEST(Settings, FileLivesInTheCorvexFolder) {
    TempConfig config;
    // Both paths are derived from XDG_CONFIG_HOME, which TempConfig set.
    EXPECT_EQ(SettingsFolder(), config.Root() + "/Corvex");
    EXPECT_EQ(SettingsFilePath(), config.Root() + "/Corvex/CorvexPlugins.ini");
}

TEST(Settings, MissingFileSectionOrKeyGivesTheDefaults) {
    TempConfig config;
    SettingsSection section("Denoise");
    EXPECT_EQ(section.ReadInteger("Luma", 42), 42);
    EXPECT_TRUE(section.ReadBool("Flag", true));
    EXPECT_EQ(section.ReadFloat("Amount", 1.5), 1.5);
    // Reading with no file must leave the folder uncreated.
    EXPECT_FALSE(std::filesystem::exists(SettingsFolder()));  // reading creates nothing

    TempConfig::Write(SettingsFilePath(), "[Other]\nLuma=7\n");
    // A key under another section is not found, so the default comes back.
    EXPECT_EQ(section.ReadInteger("Luma", 42), 42);
}

TEST(Settings, ValuesAreReadLikeTheClassicIniClass) {
    TempConfig config;
    TempConfig::Write(SettingsFilePath(),
                      "[Tessel]\n"
                      "bad=abc\n"
                      "good=12\n"
                      "negative=-5\n"
                      "hex1=0x1F\n"
                      "hex2=$1f\n"
                      "hexneg=$FFFFFFFF\n"
                      "huge=99999999999\n"
                      "two=2\n"
                      "zero=0\n"
                      "half=0.5\n"
                      "comma=0,25\n"
                      "trailing=12abc\n");
    SettingsSection s("tessel");
    struct IntCase {
        const char* key;
        int expected;
    };
    // The whole value must be a number in int range: "12abc" and 99999999999 give the default, and
    // both 0x1F and $1f read as 31.
    const IntCase ints[] = {{"bad", -1},  {"good", 12},     {"negative", -5},
                            {"hex1", 31}, {"hex2", 31},     {"hexneg", -1},
                            {"huge", -1}, {"trailing", -1}, {"missing", -1}};
    for (const IntCase& c : ints) EXPECT_EQ(s.ReadInteger(c.key, -1), c.expected) << c.key;

    // Bools are read as integers, and text that does not parse returns the default whatever it is.
    EXPECT_TRUE(s.ReadBool("two", false));  // any non-zero integer is true
    EXPECT_FALSE(s.ReadBool("zero", true));
    EXPECT_TRUE(s.ReadBool("bad", true));
    EXPECT_FALSE(s.ReadBool("bad", false));

    EXPECT_EQ(s.ReadFloat("half", 9.0), 0.5);
    // A comma works as the decimal separator, so "0,25" reads as 0.25.
    EXPECT_EQ(s.ReadFloat("comma", 9.0), 0.25);
    EXPECT_EQ(s.ReadFloat("bad", 9.0), 9.0);
}

TEST(Settings, SavingCreatesTheFolderAndRoundTrips) {
    TempConfig config;
    SettingsSection s("MultiscaleContrast");
    s.WriteInteger("Radius", -12);
    s.WriteBool("Protect", true);
    s.WriteBool("Other", false);
    // 0.1 + 0.2 is 0.30000000000000004, yet the file holds "Shadows=0.3", so the float is written
    // with fewer digits and reads back only within 1e-15.
    s.WriteFloat("Shadows", 0.1 + 0.2);
    // 123456789.125 needs 12 significant digits and must come back exactly.
    s.WriteFloat("Big", 123456789.125);
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFolder()));
    EXPECT_EQ(s.ReadInteger("Radius", 0), -12);
    EXPECT_TRUE(s.ReadBool("Protect", false));
    EXPECT_FALSE(s.ReadBool("Other", true));
    EXPECT_NEAR(s.ReadFloat("Shadows", 0.0), 0.3, 1e-15);
    EXPECT_EQ(s.ReadFloat("Big", 0.0), 123456789.125);
    const std::string text = TempConfig::Read(SettingsFilePath());
    // Bools are stored as 1 and 0, with LF line endings in a newly created file.
    EXPECT_NE(text.find("Protect=1\n"), std::string::npos);
    EXPECT_NE(text.find("Other=0\n"), std::string::npos);
    EXPECT_NE(text.find("Shadows=0.3\n"), std::string::npos);
}

TEST(Settings, OtherSectionsAndUnknownKeysAreLeftAlone) {
    TempConfig config;
    TempConfig::Write(SettingsFilePath(),
                      "[Kavel]\nAmount=5\nFutureKey=keep me\n[Denoise]\nAmount=9\n");
    // A temporary section object writes at once; FutureKey and [Denoise] must survive byte for
    // byte.
    SettingsSection("Kavel").WriteInteger("Amount", 6);
    EXPECT_EQ(TempConfig::Read(SettingsFilePath()),
              "[Kavel]\nAmount=6\nFutureKey=keep me\n[Denoise]\nAmount=9\n");
}

TEST(Settings, RefusedSaveThrowsTheFileNameAndKeepsTheFile) {
    TempConfig config;
    const std::string original = "[Kavel]\nAmount=5\n";
    TempConfig::Write(SettingsFilePath(), original);
    chmod(SettingsFilePath().c_str(), 0444);
    try {
        SettingsSection("Kavel").WriteInteger("Amount", 6);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message carries the full settings file path.
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + SettingsFilePath());
    }
    EXPECT_EQ(TempConfig::Read(SettingsFilePath()), original);
}

TEST(Settings, FastFftSwitch) {
    TempConfig config;
    // With no switch file the fast library is used.
    EXPECT_TRUE(ReadUseFastFftLibrary());  // no switch file
    const std::string file = config.Root() + "/Corvex PS/CorvexWindows.ini";
    struct Case {
        const char* content;
        bool expected;
    };
    // Only an explicit 0 under [Advanced] (in any case) turns the switch off; text that does not
    // parse and other sections leave it on.
    const Case cases[] = {{"[Advanced]\nUseFastFFTLibrary=0\n", false},
                          {"[advanced]\nusefastfftlibrary=1\n", true},
                          {"[Advanced]\nUseFastFFTLibrary=abc\n", true},
                          {"[Other]\nUseFastFFTLibrary=0\n", true}};
    for (const Case& c : cases) {
        TempConfig::Write(file, c.content);
        EXPECT_EQ(ReadUseFastFftLibrary(), c.expected) << c.content;
    }
}

}  // namespace
}  // namespace corvex::ui
