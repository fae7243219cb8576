// The shared settings file of the plug-ins and the FFT switch.
//
// Settings live in "CorvexPlugins.ini" in the folder "Corvex" of the user's roaming
// application-data folder, one section per dialog. Values are text: integers in decimal
// (hexadecimal with "0x" or "$" is read too), Booleans as "1"/"0" (any non-zero integer
// reads as true), floating point with the locale's decimal separator. Missing or
// unreadable values give the caller's default. The file is opened on every read and write.
#pragma once

#include <string>

namespace corvex::ui {

// RoamingAppDataFolder() + "Corvex".
std::string SettingsFolder();
// SettingsFolder() + "CorvexPlugins.ini".
std::string SettingsFilePath();

// One dialog section of the settings file; opened per load or save, nothing cached.
class SettingsSection {
  public:
    explicit SettingsSection(std::string section);

    const std::string& Name() const { return section_; }

    int ReadInteger(const std::string& key, int default_value) const;
    bool ReadBool(const std::string& key, bool default_value) const;
    double ReadFloat(const std::string& key, double default_value) const;

    // Each write creates the settings folder first when it is missing. A write the system
    // refuses throws std::runtime_error("Unable to write to <file path>").
    void WriteInteger(const std::string& key, int value);
    void WriteBool(const std::string& key, bool value);
    void WriteFloat(const std::string& key, double value);

  private:
    std::string section_;
};

// The FFT switch: section "Advanced", key "UseFastFFTLibrary" of "CorvexWindows.ini" in the
// folder "Corvex PS" of the application-data folder; true when missing or unreadable.
// The plug-ins never write it.
bool ReadUseFastFftLibrary();

}  // namespace corvex::ui
