// The settings file QeltCfg.ini: the user's language, the real-time help switch, the chosen
// serial port and every field of the parameter area, kept from one run to the next.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "present/views.h"
#include "settings/ini_file.h"

namespace brenik {

inline constexpr std::string_view kSettingsFileName = "QeltCfg.ini";
inline constexpr std::string_view kSectionSystem = "System";
inline constexpr std::string_view kSectionParam = "Param";
// The port list's first entry on a machine without serial ports (not looked up in the table).
inline constexpr std::string_view kNoSerialPort = "No serial port";
// How long a hint stays on screen.
inline constexpr int kHintHidePauseMs = 600000;

// What the main window supplies to the settings load and save, beside the parameter controls.
class ISettingsForm : public IParamForm {
  public:
    // Check mark of the Help menu entry RealTimeHelp.
    virtual bool RealTimeHelpChecked() const = 0;
    virtual void SetRealTimeHelpChecked(bool on) = 0;
    // How long hints stay on screen, and whether hints are shown at all.
    virtual void SetHintHidePause(int ms) = 0;
    virtual void SetShowHints(bool on) = 0;
    // Replaces the first entry of the port list cbb_SelectCom (adds it when the list is empty)
    // and selects it; the other entries stay as they are.
    virtual void SetFirstPortEntry(const std::string& name) = 0;
    // The text the port list shows.
    virtual std::string PortText() const = 0;
    // Puts the texts of the current language on the main window.
    virtual void ApplyMainTexts() = 0;
};

// The machine's serial port names, in list order (serial/ provides ListComPorts).
using PortLister = std::function<std::vector<std::string>()>;

// Full path of the settings file in folder (empty: FilesFolder()).
std::string SettingsFilePath(const std::string& folder = {});

// Creates SettingsFile for folder + "QeltCfg.ini" (empty folder: FilesFolder()) and puts every
// key's value into its target: Language into LanguageTable()->IsChinese (default
// SystemIsChinese()), ReadTimeHelp into the menu check mark, the hint time and the hint
// switch, LocalCom into the port list (default: the first listed port, or "No serial port"),
// the Param keys into the form; then form.ApplyMainTexts(). Writes nothing. Needs
// LanguageTable() (std::logic_error without it).
void LoadSettings(ISettingsForm& form, const PortLister& listPorts, const std::string& folder = {});

// Writes every key from the form's current state, in the fixed order, as one atomic
// replacement of the file. Throws IniWriteError ("Unable to write to <path>"); then the file
// is unchanged. Needs SettingsFile() and LanguageTable() (std::logic_error without them).
void SaveSettings(const ISettingsForm& form);

// System Language := LanguageTable()->IsChinese, written at once. Throws IniWriteError.
void SaveLanguageSetting();

// Releases SettingsFile.
void CloseSettings();

// The settings file between LoadSettings and CloseSettings; null outside.
TIniFile* SettingsFile();

// The set code of network set frames: System SetCode of the settings file (SettingsFile(), or
// the file in FilesFolder() when none is open); the factory code "482913" when absent or when
// it is not six ASCII characters. Never written back.
std::string ReadSetCode();

}  // namespace brenik
