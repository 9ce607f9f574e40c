/*
 * Reads module parameters from JSON, and writes and reads back a JSON state file that lists each
 * simulated module's MAC, version, IP and parameters. Parameter parsing starts from
 * DefaultModuleParams, so keys left out keep their defaults. File reads go through ReadWholeFile,
 * and the public functions prefix its errors and the parser's errors with the path.
 * ReadStateModule reads the whole state file through ReadStateFile and ParseStateJson, then
 * searches it by MAC text. Failures return nullopt or false, with the message put in the optional
 * error string.
 */
#include "sim/sim_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/args.h"
#include "core/atomic_file.h"
#include "core/sys_error.h"
#include "params/param_form.h"
#include "params/params_json.h"

namespace brenik::sim {

namespace {

// Returns false so callers can write `return SetError(...)`; with a null error pointer the message
// is simply dropped.
bool SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

std::optional<TModuleParams> ParamsFromObject(const JsonValue& v, std::string* error) {
    return ParamsFromJsonValue(v, DefaultModuleParams(), error);
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is captured at once, before any other call can change it; if the failed open left
        // it at zero, ENOENT is reported instead.
        int err = errno;
        SetError(error, path + ": " + ErrnoText(err != 0 ? err : ENOENT));
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a hard stream error counts, so an empty file yields an empty string and the parser
    // decides what that means.
    if (in.bad()) {
        SetError(error, path + ": read error");
        return std::nullopt;
    }
    return ss.str();
}

// "4.13" -> 0x4D.
std::optional<std::uint8_t> VersionFromText(const std::string& text) {
    // Both parts share one byte, the first in the high four bits and the second in the low four,
    // so each must be 0 to 15; for example "4.13" packs as (4 << 4) | 13, and text without a dot
    // is refused.
    auto dot = text.find('.');
    if (dot == std::string::npos) return std::nullopt;
    auto hi = ParseDecimal(text.substr(0, dot), 15);
    auto lo = ParseDecimal(text.substr(dot + 1), 15);
    if (!hi || !lo) return std::nullopt;
    return static_cast<std::uint8_t>((*hi << 4) | *lo);
}

}  // namespace

std::optional<TModuleParams> ParseParamsJson(const std::string& text, std::string* error) {
    return ParamsFromJson(text, DefaultModuleParams(), error);
}

std::optional<TModuleParams> LoadParamsFile(const std::string& path, std::string* error) {
    auto text = ReadWholeFile(path, error);
    if (!text) return std::nullopt;
    std::string why;
    // A leading byte-order mark is removed first, so a file saved with one parses like a file
    // without.
    auto p = ParseParamsJson(std::string(WithoutByteOrderMark(*text)), &why);
    if (!p) SetError(error, path + ": " + why);
    return p;
}

namespace {

// Built by hand with one module per line; MAC and version are written as text so ParseStateJson
// can turn them back with MacTextToBytes and VersionFromText. An empty list still gives a valid
// {"modules":[]} object.
std::string StateJson(const std::vector<ModuleState>& modules) {
    std::string s = "{\"modules\":[";
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const ModuleState& m = modules[i];
        if (i != 0) s += ",";
        s += "\n  {\"mac\":" + JsonEscape(MacBytesToText(m.Mac)) +
             ",\"version\":" + JsonEscape(VersionToText(m.Version)) +
             ",\"ip\":" + JsonEscape(m.Ip) + ",\"params\":" + ParamsToJson(m.Params) + "}";
    }
    s += "\n]}\n";
    return s;
}

}  // namespace

bool WriteStateFile(const std::string& path, const std::vector<ModuleState>& modules,
                    std::string* error) {
    const std::string text = StateJson(modules);
    if (OsCause err = WriteFileAtomically(path, text))
        return SetError(error, path + ": " + err.Text());
    return true;
}

std::optional<std::vector<ModuleState>> ParseStateJson(const std::string& text,
                                                       std::string* error) {
    auto doc = ParseJson(text, error);
    if (!doc) return std::nullopt;
    const JsonObject* root = doc->Object();
    const JsonArray* list = nullptr;
    // A root that is not an object, or has no "modules" array, reaches the error below; if
    // "modules" appears twice, the last one wins.
    if (root != nullptr)
        for (const auto& [key, value] : *root)
            if (key == "modules") list = value.Array();
    if (list == nullptr) {
        SetError(error, "expected {\"modules\":[...]}");
        return std::nullopt;
    }
    std::vector<ModuleState> out;
    for (const JsonValue& item : *list) {
        const JsonObject* obj = item.Object();
        if (obj == nullptr) {
            SetError(error, "a module entry is not an object");
            return std::nullopt;
        }
        ModuleState m;
        bool haveMac = false, haveParams = false;
        for (const auto& [key, value] : *obj) {
            // A mac that is not a string or does not decode to six bytes is ignored, leaving
            // haveMac false so the entry is refused below; unknown keys are skipped, and a missing
            // version keeps the default.
            if (key == "mac" && value.IsString()) {
                auto b = MacTextToBytes(std::get<std::string>(value.v));
                if (b && b->size() == 6) {
                    std::copy(b->begin(), b->end(), m.Mac.begin());
                    haveMac = true;
                }
            } else if (key == "version" && value.IsString()) {
                auto ver = VersionFromText(std::get<std::string>(value.v));
                if (!ver) {
                    SetError(error, "bad version text");
                    return std::nullopt;
                }
                m.Version = *ver;
            } else if (key == "ip" && value.IsString()) {
                m.Ip = std::get<std::string>(value.v);
            } else if (key == "params") {
                // The params parser's message goes to error as it is, without naming the entry.
                auto p = ParamsFromObject(value, error);
                if (!p) return std::nullopt;
                m.Params = *p;
                haveParams = true;
            }
        }
        if (!haveMac || !haveParams) {
            SetError(error, "a module entry lacks \"mac\" or \"params\"");
            return std::nullopt;
        }
        out.push_back(m);
    }
    return out;
}

std::optional<std::vector<ModuleState>> ReadStateFile(const std::string& path, std::string* error) {
    auto text = ReadWholeFile(path, error);
    if (!text) return std::nullopt;
    std::string why;
    auto s = ParseStateJson(*text, &why);
    if (!s) SetError(error, path + ": " + why);
    return s;
}

// The read error is discarded, so a missing file and an absent MAC both give nullopt; the first
// module whose MacBytesToText output equals macText exactly is returned.
std::optional<ModuleState> ReadStateModule(const std::string& path, const std::string& macText) {
    std::string error;
    auto all = ReadStateFile(path, &error);
    if (!all) return std::nullopt;
    for (const auto& m : *all)
        if (MacBytesToText(m.Mac) == macText) return m;
    return std::nullopt;
}

}  // namespace brenik::sim
