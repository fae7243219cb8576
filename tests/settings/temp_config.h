// A private configuration folder for one test: XDG_CONFIG_HOME points into a fresh
// temporary folder, removed again afterwards.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvex::testing {

class TempConfig {
  public:
    // mkdtemp replaces the six X characters in place and creates the folder, so each TempConfig
    // gets its own new root.
    TempConfig() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvex-settings-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        // The last argument 1 overwrites any value left by an earlier test.
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    ~TempConfig() {
        // Owner rights are added back to the root first, and errors go into ignored so the
        // destructor never throws.
        std::error_code ignored;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    // Copying is deleted so that only one destructor removes the folder.
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    const std::string& Root() const { return root_; }

    static void Write(const std::string& path, const std::string& content) {
        // Missing parent folders are created, so a test can place the settings file before its
        // folder exists. Binary mode keeps \r\n exactly as written.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::string root_;
};

}  // namespace corvex::testing
