/*
 * Maps the settings INI document to and from a Settings value: three [System] keys, plus one
 * [Param] key for each entry of kParamFields. Each entry's kind picks which ParamForm member,
 * reached through a pointer to member, is read or written. The document-level functions do the
 * mapping; the file-level ones read the file once and put the file name in front of any problem
 * text. The set code is read but never written. After a file read, the code is worked out again
 * from the read outcome, so a missing file gives the factory code and any other read error gives
 * an empty code with a reason.
 */
#include "settings/settings.h"

#include "core/args.h"
#include "core/atomic_file.h"
#include "core/files_folder.h"
#include "core/paths.h"
#include "params/field_table.h"
#include "protocol/frames.h"

namespace brenik {

std::string DefaultPortEntry(const std::vector<std::string>& ports) {
    // An empty list gives the kNoSerialPort text; otherwise the first listed port is the default.
    return ports.empty() ? std::string(kNoSerialPort) : ports.front();
}

std::string SettingsFilePath(const std::string& folder) {
    // An empty folder means FilesFolder(); the file name is always kSettingsFileName.
    return InFolder(folder.empty() ? FilesFolder() : folder, std::string(kSettingsFileName));
}

Settings ReadSettings(const IniDocument& ini, const SettingsDefaults& defaults) {
    const auto sys = kSectionSystem;
    const auto par = kSectionParam;
    Settings s;
    s.Chinese = ini.ReadBool(sys, "Language", defaults.Chinese);
    // Unlike Language and LocalCom, this default is a fixed true, not taken from defaults. The key
    // is spelled "ReadTimeHelp", as WriteSettings spells it.
    s.RealTimeHelp = ini.ReadBool(sys, "ReadTimeHelp", true);
    s.LocalCom = ini.ReadString(sys, "LocalCom", defaults.LocalCom);
    // Param keys fall back to LoadDefaultParams(), not to SettingsDefaults; it is loaded once for
    // all fields.
    const ParamForm d = LoadDefaultParams();
    for (const ParamField& f : kParamFields) {
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                s.Form.*f.text = ini.ReadString(par, f.settingsKey, d.*f.text);
                break;
            case FieldKind::Choice:
                // The stored integer goes through ItemIndexOrNone together with the field's item
                // count, so the index is judged against that list.
                s.Form.*f.index = ItemIndexOrNone(ini.ReadInteger(par, f.settingsKey, d.*f.index),
                                                  f.items.size());
                break;
            case FieldKind::Flag:
                s.Form.*f.check = ini.ReadBool(par, f.settingsKey, d.*f.check);
                break;
        }
    }
    // At document level a SetCode problem carries no file name; the file-level reader adds it.
    SetCodeSetting code = ReadSetCode(ini);
    s.SetCode = std::move(code.code);
    s.SetCodeProblem = std::move(code.problem);
    return s;
}

namespace {

// The set code of a file read with outcome err into ini.
SetCodeSetting FileSetCode(const TIniFile& file, const IniDocument& ini, const OsCause& err) {
    if (err) {
        // A missing file is no problem: it reads as the factory code. Any other read error leaves
        // the code empty and names the file and the error.
        if (ErrorKindOf(err) == ErrorKind::NotFound) return {std::string(kDefaultSetCode), {}};
        return {{}, file.FileName() + ": " + FileReadErrorText(err)};
    }
    SetCodeSetting s = ReadSetCode(ini);
    // The file name is added only when there is a problem, so a valid or absent code keeps an
    // empty problem.
    if (!s.problem.empty()) s.problem = file.FileName() + ": " + s.problem;
    return s;
}

}  // namespace

Settings ReadSettings(const TIniFile& file, const SettingsDefaults& defaults) {
    IniDocument ini;
    const OsCause err = file.Read(ini);
    // The document is parsed whatever Read returned. FileSetCode then replaces the set code, so a
    // read error is reported there rather than as a bad SetCode.
    Settings s = ReadSettings(ini, defaults);
    SetCodeSetting code = FileSetCode(file, ini, err);
    s.SetCode = std::move(code.code);
    s.SetCodeProblem = std::move(code.problem);
    return s;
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
    // Update hands the document to the lambda, which writes the same keys, in the same order, as
    // the document writer.
    file.Update([&settings](IniDocument& ini) { WriteSettings(ini, settings); });
}

Settings LoadSettings(const std::string& path, const SettingsDefaults& defaults) {
    return ReadSettings(TIniFile(path), defaults);
}

void SaveSettings(const std::string& path, const Settings& settings) {
    TIniFile file(path);
    WriteSettings(file, settings);
}

// Only [System] Language is written here; no other Settings field is touched.
void WriteLanguageSetting(TIniFile& file, bool chinese) {
    file.WriteBool(kSectionSystem, "Language", chinese);
}

namespace {

// The lines that did not decode and what is done with them.
std::string UndecodableText(const IniDocument& ini) {
    const std::vector<std::size_t> lines = ini.UndecodableLines();
    if (lines.empty()) return {};
    // Picks singular or plural wording, for example "...; it is kept as it is" for one line.
    const bool one = lines.size() == 1;
    return UndecodableLinesText(lines, ini.Encoding()) + (one ? "; it is" : "; they are") +
           " kept as " + (one ? "it is" : "they are") +
           ", and read with U+FFFD for each byte that does not decode";
}

}  // namespace

SetCodeSetting ReadSetCode(const IniDocument& ini) {
    auto code = ini.Find(kSectionSystem, "SetCode");
    // An absent key is not a problem: it gives the factory code.
    if (!code) return {std::string(kDefaultSetCode), {}};
    if (IsSetCode(*code)) return {*code, {}};
    // A present but invalid value gives an empty code, with the rule and an excerpt of the value
    // in the problem.
    return {{},
            "[System] SetCode is not a set code (" + std::string(kSetCodeRule) + "): \"" +
                Excerpt(*code) + "\""};
}

SetCodeSetting ReadSetCode(const TIniFile& file) {
    IniDocument ini;
    const OsCause err = file.Read(ini);
    return FileSetCode(file, ini, err);
}

std::string SettingsReadProblem(const TIniFile& file) {
    IniDocument ini;
    const OsCause err = file.Read(ini);
    if (err) {
        // A file that does not exist yields "", the same as a file with nothing wrong.
        if (ErrorKindOf(err) == ErrorKind::NotFound) return {};
        return file.FileName() + ": " + FileReadErrorText(err);
    }
    std::string text;
    // Two checks at most, undecodable lines first and then SetCode. Each non-empty one gets its
    // own line with the file name in front, for example "path: <lines...>\npath: [System] SetCode
    // is not...".
    for (const std::string& part : {UndecodableText(ini), ReadSetCode(ini).problem}) {
        if (part.empty()) continue;
        if (!text.empty()) text += "\n";
        text += file.FileName() + ": " + part;
    }
    return text;
}

}  // namespace brenik
