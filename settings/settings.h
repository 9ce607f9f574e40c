// The settings file QeltCfg.ini as a value: the user's language, the real-time help switch,
// the chosen serial port and every field of the parameter area, kept from one run to the
// next, and the set code of network set frames.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "params/param_form.h"
#include "settings/ini_file.h"

namespace brenik {

inline constexpr std::string_view kSettingsFileName = "QeltCfg.ini";
inline constexpr std::string_view kSectionSystem = "System";
inline constexpr std::string_view kSectionParam = "Param";
// The port list's first entry on a machine without serial ports (not looked up in the table).
inline constexpr std::string_view kNoSerialPort = "No serial port";
// How long a hint stays on screen.
inline constexpr int kHintHidePauseMs = 600000;

// What the file holds. Read from an INI document with the defaults of the running machine;
// written back (all but the set code, which is never written) in a fixed order.
struct Settings {
    bool Chinese = false;      // [System] Language
    bool RealTimeHelp = true;  // [System] ReadTimeHelp: the Help menu check mark and the hints
    std::string LocalCom;      // [System] LocalCom: the first entry of the port list
    ParamForm Form;            // [Param]: the parameter controls as stored
    // [System] SetCode: six printable ASCII characters, else the factory code.
    std::string SetCode;
    bool operator==(const Settings&) const = default;
};

// Defaults for keys the file does not hold (or holds in a form that does not read).
struct SettingsDefaults {
    bool Chinese = false;  // the system's language
    std::string LocalCom;  // the first listed port, or "No serial port"
};
// The LocalCom default for this list of serial ports.
std::string DefaultPortEntry(const std::vector<std::string>& ports);

// Full path of the settings file in folder (empty: FilesFolder()).
std::string SettingsFilePath(const std::string& folder = {});

// Every key into the value; the Param defaults are the parameter set's defaults as the
// controls show them; an item index outside its list selects nothing.
Settings ReadSettings(const IniDocument& ini, const SettingsDefaults& defaults);
// The file's current content (a missing or unreadable file reads as empty).
Settings ReadSettings(const TIniFile& file, const SettingsDefaults& defaults);

// Language, ReadTimeHelp, LocalCom and the Param keys in their fixed order.
void WriteSettings(IniDocument& ini, const Settings& settings);
// The same as one atomic replacement of the file. Throws IniWriteError ("Unable to write to
// <path>"); then the file is unchanged.
void WriteSettings(TIniFile& file, const Settings& settings);

// The same by the file's full path (SettingsFilePath()).
Settings LoadSettings(const std::string& path, const SettingsDefaults& defaults);
// Why the settings file cannot be read ("<path>: not a regular file"), or "" when it can or
// does not exist. The settings then read as the defaults.
std::string SettingsReadProblem(const TIniFile& file);
void SaveSettings(const std::string& path, const Settings& settings);

// [System] Language alone, written at once. Throws IniWriteError.
void WriteLanguageSetting(TIniFile& file, bool chinese);

// The set code of network set frames from the file as it is now: [System] SetCode when it is
// six printable ASCII characters, else the factory code "482913".
std::string ReadSetCode(const IniDocument& ini);
std::string ReadSetCode(const TIniFile& file);

}  // namespace brenik
