// What a plug-in dialog's headless tests share: a settings folder of their own and a driver.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "image/bitmap24.h"
#include "platform/messages.h"
#include "ui/test_driver.h"

namespace corvex::ui::testing {

// Each test runs with XDG_CONFIG_HOME in a fresh folder named after `prefix`, the process
// and the test, removed afterwards; error messages shown before the test are dropped.
class DialogTest : public ::testing::Test {
  protected:
    explicit DialogTest(const std::string& prefix) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        config_ = std::filesystem::temp_directory_path() /
                  (prefix + "-" + std::to_string(getpid()) + "-" + info->name());
        std::filesystem::remove_all(config_);
        std::filesystem::create_directories(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        platform::TakeShownErrorMessages();
    }
    ~DialogTest() override { std::filesystem::remove_all(config_); }

    bool SettingsWritten() const { return std::filesystem::exists(config_ / "Corvex"); }
    void RemoveSettings() const { std::filesystem::remove_all(config_ / "Corvex"); }

    std::filesystem::path config_;
    Driver driver;
};

// True when `picture` holds `expected`, which is not empty, at its top-left corner.
inline bool HoldsAtTopLeft(const image::Bitmap24& picture, const image::Bitmap24& expected) {
    if (expected.Empty() || picture.Width() < expected.Width() ||
        picture.Height() < expected.Height())
        return false;
    for (int y = 0; y < expected.Height(); ++y) {
        if (std::memcmp(picture.ScanLine(y), expected.ScanLine(y),
                        std::size_t(expected.Width()) * 3) != 0)
            return false;
    }
    return true;
}

}  // namespace corvex::ui::testing
