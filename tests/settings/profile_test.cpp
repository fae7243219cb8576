/*
 * Tests the INI-style profile functions and the folder helpers inside a throwaway TempConfig
 * folder. Reads are checked for case-insensitive names, trimmed whitespace, stripped quotes, CRLF
 * lines, first-section-wins and the nullopt result for anything absent. Writes are checked to
 * replace or add one key while keeping every other byte and the file's line endings. A refused
 * write must throw runtime_error and leave the file unchanged. Random damaged files must never
 * stop a later write from being read back.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>

#include "temp_config.h"

namespace corvex::platform {
namespace {

using corvex::testing::TempConfig;

TEST(ProfileRead, FollowsTheProfileFunctionRules) {
    TempConfig config;
    const std::string file = config.Root() + "/a.ini";
    TempConfig::Write(file,
                      "; a comment line\n"
                      "[First]\n"
                      "Alpha=1\n"
                      "  spaced key  =  padded value  \n"
                      "quoted=\"with spaces \"\n"
                      "empty=\n"
                      "[second]\r\n"
                      "beta=2\r\n"
                      "alpha=other section\n"
                      "[FIRST]\n"
                      "late=in a repeated section\n");
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    // An absent key, section or file reads as nullopt, while an empty value reads as "", so
    // callers can tell the two apart. Quotes are removed but the space inside them stays, and a
    // comment line never counts as a key.
    const Case cases[] = {
        {"First", "Alpha", "1"},
        {"first", "ALPHA", "1"},  // names compare without case
        {"First", "spaced key", "padded value"},
        {"First", "quoted", "with spaces "},
        {"First", "empty", ""},
        {"Second", "Beta", "2"},
        {"Second", "alpha", "other section"},
        {"First", "beta", std::nullopt},
        {"First", "late", std::nullopt},  // only the first section of a name counts
        {"Third", "alpha", std::nullopt},
        {"First", "; a comment line", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadProfileString(file, c.section, c.key), c.expected)
            << c.section << "/" << c.key;
    }
    EXPECT_EQ(ReadProfileString(config.Root() + "/missing.ini", "First", "Alpha"), std::nullopt);
}

TEST(ProfileWrite, ChangesOneKeyAndKeepsEverythingElse) {
    TempConfig config;
    const std::string file = config.Root() + "/b.ini";
    TempConfig::Write(file,
                      "[Mine]\r\n"
                      "Keep=yes\r\n"
                      "value=old\r\n"
                      "\r\n"
                      "[Theirs]\r\n"
                      "value=theirs\r\n");
    // Matching ignores case, but the rewritten line takes the caller's spelling VALUE. The added
    // key lands after the section's last key, before the blank line, and the new section goes at
    // the end. Every new line uses the file's CRLF endings.
    WriteProfileString(file, "mine", "VALUE", "new");
    WriteProfileString(file, "Mine", "Added", "3");
    WriteProfileString(file, "Fresh", "k", "v");
    EXPECT_EQ(TempConfig::Read(file),
              "[Mine]\r\n"
              "Keep=yes\r\n"
              "VALUE=new\r\n"
              "Added=3\r\n"
              "\r\n"
              "[Theirs]\r\n"
              "value=theirs\r\n"
              "[Fresh]\r\n"
              "k=v\r\n");
    EXPECT_EQ(ReadProfileString(file, "Theirs", "value"), "theirs");

    // A file that does not exist yet is created with the section.
    const std::string fresh = config.Root() + "/c.ini";
    // Writing to a missing file creates it with the section.
    WriteProfileString(fresh, "S", "k", "1");
    EXPECT_EQ(ReadProfileString(fresh, "s", "K"), "1");
}

TEST(ProfileWrite, RefusedWriteThrowsAndLeavesTheFileIntact) {
    TempConfig config;
    // A folder that is really a file cannot hold the profile.
    const std::string blocker = config.Root() + "/blocker";
    TempConfig::Write(blocker, "x");
    // The path runs through a regular file, so the write cannot succeed and must throw.
    const std::string inside = blocker + "/d.ini";
    try {
        WriteProfileString(inside, "S", "k", "1");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message names the exact path the caller gave.
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + inside);
    }

    // A read-only file is refused and keeps its content.
    const std::string locked = config.Root() + "/locked.ini";
    TempConfig::Write(locked, "[S]\nk=old\n");
    chmod(locked.c_str(), 0444);
    EXPECT_THROW(WriteProfileString(locked, "S", "k", "new"), std::runtime_error);
    // The refused write must not have truncated or rewritten the file.
    EXPECT_EQ(TempConfig::Read(locked), "[S]\nk=old\n");
}

TEST(ProfileWrite, DamagedFilesNeitherCrashNorHideTheWrittenKey) {
    TempConfig config;
    const std::string file = config.Root() + "/damaged.ini";
    // With a fixed seed, the same 50 files of up to 2999 bytes are generated on every run.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::string junk(rng() % 3000, '\0');
        for (char& c : junk) {
            // Mostly the characters that matter to the format, some arbitrary bytes.
            static const char kSyntax[] = "[]=;\r\n \"'ab";
            // One byte in four is arbitrary and the rest come from the format's syntax characters;
            // subtracting 1 from sizeof keeps the terminating NUL out.
            c = (rng() % 4 == 0) ? static_cast<char>(rng()) : kSyntax[rng() % (sizeof kSyntax - 1)];
        }
        TempConfig::Write(file, junk);
        (void)ReadProfileString(file, "a", "b");
        WriteProfileString(file, "Corvex", "Key", "value " + std::to_string(round));
        ASSERT_EQ(ReadProfileString(file, "Corvex", "Key"), "value " + std::to_string(round));
    }
}

TEST(Folders, AppDataFolderAndNestedCreation) {
    TempConfig config;
    // TempConfig points XDG_CONFIG_HOME at its root, so the folder is the root itself; the next
    // check shows that a trailing slash is dropped.
    EXPECT_EQ(RoamingAppDataFolder(), config.Root());
    setenv("XDG_CONFIG_HOME", (config.Root() + "/").c_str(), 1);
    EXPECT_EQ(RoamingAppDataFolder(), config.Root());
    // Without XDG_CONFIG_HOME the folder falls back to HOME plus /.config.
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(RoamingAppDataFolder(), "/home/someone/.config");
    setenv("HOME", saved_home.c_str(), 1);
    // The variable is restored so the rest of the test and the destructor use the temporary root
    // again.
    setenv("XDG_CONFIG_HOME", config.Root().c_str(), 1);

    const std::string nested = JoinPath(JoinPath(config.Root(), "one"), "two three");
    EXPECT_EQ(nested, config.Root() + "/one/two three");
    EXPECT_TRUE(CreateFolders(nested));
    EXPECT_TRUE(CreateFolders(nested));  // existing is fine
    TempConfig::Write(config.Root() + "/file", "x");
    // Creation fails when a path component is a regular file.
    EXPECT_FALSE(CreateFolders(config.Root() + "/file/sub"));
}

}  // namespace
}  // namespace corvex::platform
