#include "settings/settings.h"

#include <cerrno>

#include "core/atomic_file.h"
#include "core/files_folder.h"
#include "core/paths.h"
#include "params/field_table.h"
#include "protocol/frames.h"

namespace brenik {

std::string DefaultPortEntry(const std::vector<std::string>& ports) {
    return ports.empty() ? std::string(kNoSerialPort) : ports.front();
}

std::string SettingsFilePath(const std::string& folder) {
    return InFolder(folder.empty() ? FilesFolder() : folder, std::string(kSettingsFileName));
}

Settings ReadSettings(const IniDocument& ini, const SettingsDefaults& defaults) {
    const auto sys = kSectionSystem;
    const auto par = kSectionParam;
    Settings s;
    s.Chinese = ini.ReadBool(sys, "Language", defaults.Chinese);
    s.RealTimeHelp = ini.ReadBool(sys, "ReadTimeHelp", true);
    s.LocalCom = ini.ReadString(sys, "LocalCom", defaults.LocalCom);
    const ParamForm d = LoadDefaultParams();
    for (const ParamField& f : kParamFields) {
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                s.Form.*f.text = ini.ReadString(par, f.settingsKey, d.*f.text);
                break;
            case FieldKind::Choice:
                s.Form.*f.index = ItemIndexOrNone(ini.ReadInteger(par, f.settingsKey, d.*f.index),
                                                  f.items.size());
                break;
            case FieldKind::Flag:
                s.Form.*f.check = ini.ReadBool(par, f.settingsKey, d.*f.check);
                break;
        }
    }
    s.SetCode = ReadSetCode(ini);
    return s;
}

Settings ReadSettings(const TIniFile& file, const SettingsDefaults& defaults) {
    return ReadSettings(file.Load(), defaults);
}

void WriteSettings(IniDocument& ini, const Settings& s) {
    const auto sys = kSectionSystem;
    const auto par = kSectionParam;
    ini.WriteBool(sys, "Language", s.Chinese);
    ini.WriteBool(sys, "ReadTimeHelp", s.RealTimeHelp);
    ini.WriteString(sys, "LocalCom", s.LocalCom);
    for (const ParamField& f : kParamFields) {
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                ini.WriteString(par, f.settingsKey, s.Form.*f.text);
                break;
            case FieldKind::Choice:
                ini.WriteInteger(par, f.settingsKey, s.Form.*f.index);
                break;
            case FieldKind::Flag:
                ini.WriteBool(par, f.settingsKey, s.Form.*f.check);
                break;
        }
    }
}

void WriteSettings(TIniFile& file, const Settings& settings) {
    file.Update([&settings](IniDocument& ini) { WriteSettings(ini, settings); });
}

Settings LoadSettings(const std::string& path, const SettingsDefaults& defaults) {
    return ReadSettings(TIniFile(path), defaults);
}

void SaveSettings(const std::string& path, const Settings& settings) {
    TIniFile file(path);
    WriteSettings(file, settings);
}

void WriteLanguageSetting(TIniFile& file, bool chinese) {
    file.WriteBool(kSectionSystem, "Language", chinese);
}

std::string ReadSetCode(const IniDocument& ini) {
    std::string code = ini.ReadString(kSectionSystem, "SetCode", "");
    return IsSetCode(code) ? code : std::string(kDefaultSetCode);
}

std::string ReadSetCode(const TIniFile& file) {
    return ReadSetCode(file.Load());
}

std::string SettingsReadProblem(const TIniFile& file) {
    std::string bytes;
    const OsCause err = ReadWholeFile(file.FileName(), bytes);
    if (!err || ErrorKindOf(err) == ErrorKind::NotFound) return {};
    return file.FileName() + ": " + FileReadErrorText(err);
}

}  // namespace brenik
