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
    // [System] SetCode: six printable ASCII characters; the factory code when the key is
    // absent; empty when the file holds one that is not a set code or cannot be read, and
    // then SetCodeProblem says why (a set sent with another code would be refused unseen).
    std::string SetCode;
    std::string SetCodeProblem;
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

// The set code of network set frames as the file holds it now: [System] SetCode, the factory
// code "482913" when the key (or the file) is absent. When the file holds a SetCode that is
// not a set code, or exists and cannot be read, code is empty and problem says why (the
// file-level form names the file).
struct SetCodeSetting {
    std::string code;
    std::string problem;
};
SetCodeSetting ReadSetCode(const IniDocument& ini);
SetCodeSetting ReadSetCode(const TIniFile& file);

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
// What is wrong with the settings file as it is now, "" when nothing is (or it does not
// exist): why it cannot be read ("<path>: not a regular file"; the settings then read as the
// defaults), else the lines that are not text in its encoding (kept as they are) and a SetCode
// that is not a set code, one per line.
std::string SettingsReadProblem(const TIniFile& file);
void SaveSettings(const std::string& path, const Settings& settings);

// [System] Language alone, written at once. Throws IniWriteError.
void WriteLanguageSetting(TIniFile& file, bool chinese);

}  // namespace brenik
