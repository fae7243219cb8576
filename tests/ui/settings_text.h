// A settings file holding one key of one section as literal text, as a hand-edited or
// damaged file may hold it (the section's writers only ever write well-formed values).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "ui/settings.h"

namespace corvex::ui::testing {

// Replaces the whole settings file.
inline void WriteSettingsText(const std::string& section, const std::string& key,
                              const std::string& text) {
    std::filesystem::create_directories(SettingsFolder());
    std::ofstream(SettingsFilePath(), std::ios::binary | std::ios::trunc)
        << "[" << section << "]\n"
        << key << "=" << text << "\n";
}

}  // namespace corvex::ui::testing
