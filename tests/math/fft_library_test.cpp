/*
 * Tests the integer parser used for profile values, where the UseFastFFTLibrary switch file lives
 * and how it is read, and the fallback to the built-in transform when the fast library cannot be
 * used. The FftSwitch fixture points XDG_CONFIG_HOME at a fresh temporary folder for each test and
 * restores it afterwards, so both path functions resolve under that folder. A missing file,
 * section or key, and any value that does not parse, read as on; only values that parse to zero
 * turn the switch off.
 */
#include "math/fft_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "math/fft_data_container.h"

namespace corvex::math {
namespace {

namespace fs = std::filesystem;

TEST(ProfileInteger, ReadsDecimalAndBothHexForms) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Hex text is read as 32 bits and reinterpreted, so "$FFFFFFFF" gives -1, while the decimal
    // 2147483648, one past the int32 maximum, is rejected, as are trailing spaces, letters and
    // bare prefixes.
    const Case cases[] = {
        {"0", 0},          {"1", 1},         {"2", 2},           {"-7", -7},
        {"+3", 3},         {"0x1F", 31},     {"0X10", 16},       {"$ff", 255},
        {"$FFFFFFFF", -1}, {"-$10", -16},    {"2147483647", 2147483647},
        {"2147483648", std::nullopt},        {"abc", std::nullopt},
        {"", std::nullopt}, {"0x", std::nullopt}, {"$", std::nullopt},
        {"12a", std::nullopt}, {"1 ", std::nullopt}, {"0x1G", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseProfileInteger(c.text), c.value) << c.text;
}

// The switch file lives in a private application-data folder for these tests.
class FftSwitch : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // The previous value, or its absence, is kept so that TearDown can put the environment
        // back exactly.
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
        // The folder name combines gtest's random seed with the fixture's address, so separate
        // runs and fixtures do not share a folder.
        root_ = fs::temp_directory_path() /
                ("corvex-fft-switch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(root_);
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    // The variable is unset when it was absent before, rather than left pointing at the deleted
    // folder.
    void TearDown() override {
        if (saved_) {
            setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        fs::remove_all(root_);
    }
    // Each call truncates and rewrites the whole file, so every case sees only its own text.
    void Write(const std::string& text) {
        fs::create_directories(root_ / "Corvex PS");
        std::ofstream(root_ / "Corvex PS" / "CorvexWindows.ini") << text;
    }

    fs::path root_;
    std::optional<std::string> saved_;
};

TEST_F(FftSwitch, FileSitsInTheApplicationDataFolder) {
    EXPECT_EQ(fs::path(FftSwitchFilePath()), root_ / "Corvex PS" / "CorvexWindows.ini");
    EXPECT_EQ(fs::path(FastFftLibraryPath()).parent_path().filename(), "Corvex PS");
}

TEST_F(FftSwitch, MissingFileSectionOrKeyMeansOn) {
    // This first read happens before any Write, so the file does not exist yet.
    EXPECT_TRUE(ReadFastFftSwitch(FftSwitchFilePath()));
    Write("[Other]\nUseFastFFTLibrary=0\n");
    EXPECT_TRUE(ReadFastFftSwitch(FftSwitchFilePath()));
    Write("[Advanced]\nSomethingElse=0\n");
    EXPECT_TRUE(ReadFastFftSwitch(FftSwitchFilePath()));
}

TEST_F(FftSwitch, ValuesReadAsBooleans) {
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"1", true},   {"2", true},
                                                  {"-1", true}, {"0x0", false}, {"$0", false},
                                                  {"$10", true}, {"abc", true}, {"", true}};
    for (auto [text, on] : cases) {
        // CRLF line endings must be accepted.
        Write(std::string("[Advanced]\r\nUseFastFFTLibrary=") + text + "\r\n");
        EXPECT_EQ(ReadFastFftSwitch(FftSwitchFilePath()), on) << text;
    }
    Write("[advanced]\nusefastfftlibrary = 0\n");  // names compare without case
    // Spaces around the equals sign are accepted too.
    EXPECT_FALSE(ReadFastFftSwitch(FftSwitchFilePath()));
}

// Without the library (or with a library lacking the plane-pair entries) the built-in
// path runs whatever the switch says.
TEST_F(FftSwitch, BuiltInPathWithoutTheLibrary) {
    for (const char* value : {"1", "0"}) {
        Write(std::string("[Advanced]\nUseFastFFTLibrary=") + value + "\n");
        TFFTDataContainer fft(6, 4, true);
        // Even with the switch on, no library is available here, so the container stays on the
        // built-in path.
        EXPECT_FALSE(fft.UsesFastLibrary());
        fft.SetPixel(0, 0, 1.0f);
        fft.ForwardFFT();
        // A delta at the origin has a spectrum of 1 in every bin, so bin (5, 3) shows that the
        // built-in transform ran.
        EXPECT_NEAR(fft.GetComplexPixel(5, 3).Real, 1.0f, 1e-6f);
    }
    EXPECT_FALSE(FastFftLibrary("/nonexistent/libCXMath64.so").Usable());
    const FastFftLibrary unrelated("libm.so.6");  // loads, but has none of the entries
    EXPECT_FALSE(unrelated.Usable());
    EXPECT_FALSE(unrelated.HasInterleavedEntries());
}

}  // namespace
}  // namespace corvex::math
