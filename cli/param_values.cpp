#include "cli/param_values.h"

#include <cctype>
#include <set>

#include "core/json.h"
#include "params/param_form.h"
#include "params/params_json.h"

namespace brenik::cli {

namespace {

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Decimal digits within 0..max; leading zeros allowed, nothing else.
bool StrictNumber(std::string_view s, std::uint32_t max, std::uint32_t* out) {
    if (!AllDigits(s) || s.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : s) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > max) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
}

bool StrictIp(std::string_view s, IpField* out) {
    IpField ip{};
    std::size_t part = 0, start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != '.') continue;
        std::uint32_t v = 0;
        if (part >= 4 || i - start > 3 || !StrictNumber(s.substr(start, i - start), 255, &v))
            return false;
        ip[3 - part++] = static_cast<std::uint8_t>(v);  // the field keeps the last part first
        start = i + 1;
    }
    if (part != 4) return false;
    *out = ip;
    return true;
}

// The choice's index for a name, or for the number it stands for.
int ChoiceIndex(const ParamField& f, std::string_view value) {
    int i = ChoiceIndexOf(f, value);
    if (i >= 0) return i;
    std::uint32_t n = 0;
    if (!StrictNumber(value, 255, &n)) return -1;
    const auto base = static_cast<std::uint32_t>(f.numberBase);
    if (n < base || n - base >= f.items.size()) return -1;
    return static_cast<int>(n - base);
}

std::string Rule(const ParamField& f) {
    switch (f.kind) {
        case FieldKind::Ip:
            return "not an IPv4 address: four decimal numbers 0..255 separated by dots";
        case FieldKind::Number:
            return "needs a decimal number 0.." + std::to_string(f.max);
        case FieldKind::Choice:
            return "takes " + ChoiceNamesText(f);
        case FieldKind::Flag:
            return "takes on or off";
    }
    return "invalid";
}

void Apply(const ParamEdit& e, TModuleParams& p) {
    const ParamField& f = *e.field;
    switch (f.kind) {
        case FieldKind::Ip: {
            IpField ip{};
            if (StrictIp(e.value, &ip)) p.*f.ip = ip;
            break;
        }
        case FieldKind::Number: {
            std::uint32_t v = 0;
            if (StrictNumber(e.value, f.max, &v)) SetFieldNumber(f, p, v);
            break;
        }
        case FieldKind::Choice: {
            int i = ChoiceIndex(f, e.value);
            std::uint32_t n = 0;
            // From a JSON file: a work mode no name stands for, as its number.
            if (i < 0 && f.anyByte && StrictNumber(e.value, 0xFF, &n)) i = static_cast<int>(n);
            if (i >= 0) SetFieldNumber(f, p, static_cast<std::uint32_t>(i));
            break;
        }
        case FieldKind::Flag:
            SetFieldNumber(f, p, e.value == "on" ? 1U : 0U);
            break;
    }
}

// The value of one field as the text an option carries: an item by its name (by its number
// where no name stands for it).
std::string EditText(const ParamField& f, const TModuleParams& p) {
    if (f.kind == FieldKind::Choice) {
        const std::uint32_t i = FieldNumber(f, p);
        return i < f.names.size() ? std::string(f.names[i]) : std::to_string(i);
    }
    return FieldText(f, p);
}

}  // namespace

std::string CheckParamValue(const ParamField& f, std::string_view value) {
    bool ok = false;
    switch (f.kind) {
        case FieldKind::Ip: {
            IpField ip{};
            ok = StrictIp(value, &ip);
            break;
        }
        case FieldKind::Number: {
            std::uint32_t v = 0;
            ok = StrictNumber(value, f.max, &v);
            break;
        }
        case FieldKind::Choice:
            ok = ChoiceIndex(f, value) >= 0;
            break;
        case FieldKind::Flag:
            ok = value == "on" || value == "off";
            break;
    }
    return ok ? std::string() : Rule(f);
}

ParamEdits ParamEditsFromArgs(const Args& args) {
    ParamEdits edits;
    for (const ParamField& f : kParamFields) {
        auto v = args.Get(std::string(f.cliOption));
        if (!v) continue;
        std::string why = CheckParamValue(f, *v);
        if (!why.empty())
            throw UsageError("--" + std::string(f.cliOption) + " '" + *v + "': " + why);
        edits.push_back({&f, *v});
    }
    return edits;
}

void RefuseRepeatedKeys(const JsonObject& object, const std::string& where) {
    std::set<std::string_view> seen;
    for (const auto& [key, value] : object)
        if (!seen.insert(key).second) throw UsageError(where + ": \"" + key + "\" is given twice");
}

ParamEdits ParamEditsFromJson(std::string_view json, const std::string& where) {
    std::string error;
    // A parameter file holds a few dozen values; the bound keeps a hostile one small.
    auto doc = ParseJson(json, &error, 1024);
    if (!doc) throw UsageError(where + ": not JSON (" + error + ")");
    const JsonObject* obj = doc->Object();
    if (obj == nullptr) throw UsageError(where + ": needs a JSON object of parameters");
    RefuseRepeatedKeys(*obj, where);
    // The output of `read --json` (and `serial read --json`): the parameters are in "params",
    // beside keys that describe the module. A parameter beside "params" would be ignored
    // without a word: a file that mixes the two forms is refused.
    const JsonObject* inner = nullptr;
    for (const auto& [key, value] : *obj)
        if (key == "params" && value.Object() != nullptr) inner = value.Object();
    if (inner == nullptr) return ParamEditsFromObject(*obj, where);
    for (const auto& [key, value] : *obj) {
        if (key == "params" || key == "ip" || key == "mac" || key == "version" ||
            key == "local_ip" || key == "port")
            continue;
        throw UsageError(where + ": \"" + Excerpt(key) + "\" stands beside \"params\"; give " +
                         "the parameters either all at the top level or all inside \"params\"");
    }
    return ParamEditsFromObject(*inner, where);
}

ParamEdits ParamEditsFromObject(const JsonObject& object, const std::string& where,
                                std::string_view skip) {
    RefuseRepeatedKeys(object, where);
    ParamEdits edits;
    for (const auto& [key, value] : object) {
        if (!skip.empty() && key == skip) continue;
        const ParamField* f = FindFieldByJsonKey(key);
        if (f == nullptr) throw UsageError(where + ": unknown parameter \"" + key + "\"");
        // The types the JSON writer writes, no others (params/params_json.h).
        TModuleParams read = DefaultModuleParams();
        std::string why;
        if (!ParamFromJson(*f, value, read, &why)) throw UsageError(where + ": " + why);
        edits.push_back({f, EditText(*f, read)});
    }
    return edits;
}

TModuleParams ApplyEdits(const ParamEdits& edits, TModuleParams base) {
    for (const auto& e : edits) Apply(e, base);
    return base;
}

std::vector<std::string> DescribeChanges(const TModuleParams& from, const TModuleParams& to) {
    std::vector<std::string> out;
    for (const ParamField& f : kParamFields) {
        std::string a = FieldText(f, from), b = FieldText(f, to);
        if (a != b) out.push_back(std::string(f.jsonKey) + ": " + a + " -> " + b);
    }
    return out;
}

}  // namespace brenik::cli
