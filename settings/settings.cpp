#include "settings/settings.h"

#include <memory>
#include <stdexcept>

#include "core/files_folder.h"
#include "lang/lang.h"
#include "protocol/frames.h"
#include "protocol/params.h"

namespace brenik {

namespace {

std::unique_ptr<TIniFile> g_settings;

TLangList& RequireTable() {
    TLangList* t = LanguageTable();
    if (t == nullptr) throw std::logic_error("settings need the language table");
    return *t;
}

TIniFile& RequireSettings() {
    if (!g_settings) throw std::logic_error("settings file not loaded");
    return *g_settings;
}

int ReadIndex(const IniDocument& ini, std::string_view key, int def, std::size_t count) {
    return ItemIndexOrNone(ini.ReadInteger(kSectionParam, key, def), count);
}

}  // namespace

std::string SettingsFilePath(const std::string& folder) {
    std::string dir = folder.empty() ? FilesFolder() : folder;
    if (dir.back() != '/') dir.push_back('/');
    return dir + std::string(kSettingsFileName);
}

void LoadSettings(ISettingsForm& form, const PortLister& listPorts, const std::string& folder) {
    TLangList& table = RequireTable();
    g_settings = std::make_unique<TIniFile>(SettingsFilePath(folder));
    const IniDocument ini = g_settings->Load();
    const auto sys = kSectionSystem;

    table.IsChinese = ini.ReadBool(sys, "Language", SystemIsChinese());
    form.SetRealTimeHelpChecked(ini.ReadBool(sys, "ReadTimeHelp", true));
    form.SetHintHidePause(kHintHidePauseMs);
    form.SetShowHints(ini.ReadBool(sys, "ReadTimeHelp", true));

    std::vector<std::string> ports = listPorts ? listPorts() : std::vector<std::string>{};
    const std::string defPort = ports.empty() ? std::string(kNoSerialPort) : ports.front();
    form.SetFirstPortEntry(ini.ReadString(sys, "LocalCom", defPort));

    // Defaults are the parameter set's defaults as the controls show them.
    const ParamForm d = LoadDefaultParams();
    const auto par = kSectionParam;
    ParamForm f;
    f.ModuleWork = ReadIndex(ini, "ModuleWork", d.ModuleWork, kWorkModeItems.size());
    f.ModuleIP = ini.ReadString(par, "ModuleIP", d.ModuleIP);
    f.Mask = ini.ReadString(par, "Mask", d.Mask);
    f.Gateway = ini.ReadString(par, "Gateway", d.Gateway);
    f.BaudRate = ini.ReadString(par, "BaudRate", d.BaudRate);
    f.P = ReadIndex(ini, "P", d.P, kParityItems.size());
    f.D = ReadIndex(ini, "D", d.D, kDataBitsItems.size());
    f.S = ReadIndex(ini, "S", d.S, kStopBitsItems.size());
    f.ModulePort = ini.ReadString(par, "ModulePort", d.ModulePort);
    f.DeIP = ini.ReadString(par, "DeIP", d.DeIP);
    f.DePort = ini.ReadString(par, "DePort", d.DePort);
    f.ID = ini.ReadString(par, "ID", d.ID);
    f.ConnSendId = ini.ReadBool(par, "ConnSendId", d.ConnSendId);
    f.DataWithId = ini.ReadBool(par, "DataWithId", d.DataWithId);
    f.RS485 = ini.ReadBool(par, "RS485", d.RS485);
    f.RS422 = ini.ReadBool(par, "RS422", d.RS422);
    f.Reset = ini.ReadBool(par, "Reset", d.Reset);
    f.Link = ini.ReadBool(par, "Link", d.Link);
    f.Index = ini.ReadBool(par, "Index", d.Index);
    f.RFC2217 = ini.ReadBool(par, "RFC2217", d.RFC2217);
    form.SetForm(f);

    form.ApplyMainTexts();
}

void SaveSettings(const ISettingsForm& form) {
    TIniFile& file = RequireSettings();
    const bool chinese = RequireTable().IsChinese;
    const bool help = form.RealTimeHelpChecked();
    const std::string port = form.PortText();
    const ParamForm f = form.GetForm();
    file.Update([&](IniDocument& ini) {
        const auto sys = kSectionSystem;
        const auto par = kSectionParam;
        ini.WriteBool(sys, "Language", chinese);
        ini.WriteBool(sys, "ReadTimeHelp", help);
        ini.WriteString(sys, "LocalCom", port);
        ini.WriteInteger(par, "ModuleWork", f.ModuleWork);
        ini.WriteString(par, "ModuleIP", f.ModuleIP);
        ini.WriteString(par, "Mask", f.Mask);
        ini.WriteString(par, "Gateway", f.Gateway);
        ini.WriteString(par, "BaudRate", f.BaudRate);
        ini.WriteInteger(par, "P", f.P);
        ini.WriteInteger(par, "D", f.D);
        ini.WriteInteger(par, "S", f.S);
        ini.WriteString(par, "ModulePort", f.ModulePort);
        ini.WriteString(par, "DeIP", f.DeIP);
        ini.WriteString(par, "DePort", f.DePort);
        ini.WriteString(par, "ID", f.ID);
        ini.WriteBool(par, "ConnSendId", f.ConnSendId);
        ini.WriteBool(par, "DataWithId", f.DataWithId);
        ini.WriteBool(par, "RS485", f.RS485);
        ini.WriteBool(par, "RS422", f.RS422);
        ini.WriteBool(par, "Reset", f.Reset);
        ini.WriteBool(par, "Link", f.Link);
        ini.WriteBool(par, "Index", f.Index);
        ini.WriteBool(par, "RFC2217", f.RFC2217);
    });
}

void SaveLanguageSetting() {
    const bool chinese = RequireTable().IsChinese;
    RequireSettings().WriteBool(kSectionSystem, "Language", chinese);
}

void CloseSettings() {
    g_settings.reset();
}

TIniFile* SettingsFile() {
    return g_settings.get();
}

std::string ReadSetCode() {
    std::string code = g_settings
                           ? g_settings->ReadString(kSectionSystem, "SetCode", "")
                           : TIniFile(SettingsFilePath()).ReadString(kSectionSystem, "SetCode", "");
    bool ok = code.size() == kDefaultSetCode.size();
    for (char c : code) ok = ok && c > ' ' && c < 0x7F;
    return ok ? code : std::string(kDefaultSetCode);
}

}  // namespace brenik
