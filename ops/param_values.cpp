/*
 * Turns parameter values given as option text, plan cells or JSON into edits of a module's
 * parameter block, and refuses bad ones before anything is sent. The strict parsers StrictNumber,
 * StrictIp and ChoiceIndex serve CheckParamValue, ParamEditsFromArgs and the plan readers. JSON
 * values are read through ParamFromJson into a default block and rendered again with
 * FieldPlanText, so every edit carries its value as text in one form. ApplyEdits later replays
 * that text onto a block through Apply, which uses the same parsers. RefuseInsaneEdits and
 * CheckAddresses then judge the resulting values: the first throws, the second returns an error or
 * warnings.
 */
#include "ops/param_values.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

#include "core/json.h"
#include "net/local_ips.h"
#include "params/param_form.h"
#include "params/params_json.h"

namespace brenik {

namespace {

// Empty text fails, so an empty option value or cell never counts as the number 0.
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Decimal digits within 0..max; leading zeros allowed, nothing else.
bool StrictNumber(std::string_view s, std::uint32_t max, std::uint32_t* out) {
    // Ten digits at most keeps the sum well inside 64 bits (9999999999 is far below 2^64), so the
    // range check after the loop sees the true value; leading zeros count toward the ten, so
    // "00000000007" fails.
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
        // The part >= 4 test catches a fifth part before it would be written past the four bytes.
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
    // The exact name comes first through ChoiceIndexOf, then a match in any case, then a number.
    int i = ChoiceIndexOf(f, value);
    if (i >= 0) return i;
    // The window's text of an item, in any case ("TCP Client", "NONE"): plans edited from
    // older exports and spreadsheets carry them.
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(a[k])) !=
                std::tolower(static_cast<unsigned char>(b[k])))
                return false;
        return true;
    };
    for (std::size_t k = 0; k < f.items.size(); ++k)
        if (same(f.items[k], value) || same(f.names[k], value)) return static_cast<int>(k);
    // A number counts from the field's numberBase: with base 1 and three items, "1" gives index 0
    // and "3" index 2, while "0" and "4" give -1.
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

// A value that fails its parser leaves the field as it was, since values are checked when the edit
// is made; for a flag, any text other than "on" writes 0.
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

// Rates serial lines use (termios and the usual UART clocks).
constexpr std::uint32_t kStandardBauds[] = {
    110,    300,    600,     1200,    2400,    4800,    9600,    14400,   19200,   28800,  38400,
    56000,  57600,  76800,   115200,  128000,  153600,  230400,  250000,  256000,  460800, 500000,
    576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};

std::uint32_t Number(const IpField& b) {
    return (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[1]} << 8) |
           b[0];
}

std::uint32_t MaskOf(int bits) {
    // A zero prefix is handled apart because shifting a 32-bit value by 32 is undefined;
    // MaskOf(24) is 0xFFFFFF00 and MaskOf(32) is all ones.
    return bits <= 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
}

// The prefix length of a mask, or -1 when its ones are not contiguous.
int PrefixOf(std::uint32_t mask) {
    // Counts the leading ones and rebuilds a mask from them: 0xFFFFFF00 gives 24, but 0xFF00FF00
    // stops at 8, and 0xFF000000 differs from it, so the result is -1.
    int bits = 0;
    while (bits < 32 && (mask & (0x80000000U >> bits)) != 0) ++bits;
    return MaskOf(bits) == mask ? bits : -1;
}

}  // namespace

std::string FieldPlanText(const ParamField& f, const TModuleParams& p) {
    if (f.kind == FieldKind::Choice) {
        const std::uint32_t i = FieldNumber(f, p);
        // An index past the names, a byte an anyByte choice took, is written as its number so that
        // it reads back through the same path.
        return i < f.names.size() ? std::string(f.names[i]) : std::to_string(i);
    }
    return FieldText(f, p);
}

std::string DottedIp(std::uint32_t v) {
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
           std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

std::string StandardBaudRatesText() {
    std::string s;
    for (std::uint32_t b : kStandardBauds) s += (s.empty() ? "" : " ") + std::to_string(b);
    return s;
}

void RefuseInsaneEdits(const ParamEdits& edits, bool anyBaud, const std::string& where,
                       const TModuleParams* current) {
    const std::string at = where.empty() ? "" : where + ": ";
    for (const ParamEdit& e : edits) {
        // An edit that leaves the reported block equal changes nothing and is not judged.
        if (current != nullptr && ApplyEdits({e}, *current) == *current) continue;
        // Each edit is applied alone to the defaults, so p holds this edit's value and nothing
        // from the other edits.
        TModuleParams p = ApplyEdits({e}, DefaultModuleParams());
        if (e.field->jsonKey == "baud_rate") {
            const std::uint32_t baud = p.BaudRate;
            const bool standard = std::find(std::begin(kStandardBauds), std::end(kStandardBauds),
                                            baud) != std::end(kStandardBauds);
            if (baud == 0) throw UsageError(at + "baud_rate 0: a serial line needs a rate above 0");
            if (!standard && !anyBaud)
                throw UsageError(at + "baud_rate " + std::to_string(baud) +
                                 ": not a rate serial lines use; the standard rates are " +
                                 StandardBaudRatesText() +
                                 " (--any-baud takes any other rate above 0)");
        } else if (e.field->jsonKey == "module_ip") {
            const std::uint32_t ip = Number(p.ModuleIP);
            const char* why = ip == 0             ? "no address"
                              : ip == 0xFFFFFFFFU ? "the broadcast address"
                              : (ip >> 24) == 127 ? "a loopback address"
                              : (ip >> 28) == 0xE ? "a multicast address"
                                                  : nullptr;
            if (why != nullptr)
                throw UsageError(at + "module_ip " + DottedIp(ip) + " is " + why +
                                 "; a module needs an address of its own subnet");
        }
    }
}

std::vector<LocalSubnet> LocalSubnets() {
    std::vector<std::string> ips;
    GetLocalIpList(ips);
    std::vector<LocalSubnet> out;
    for (const std::string& text : ips) {
        IpField ip{};
        // Entries that are not strict dotted IPv4 text are skipped, and so are 127.x.x.x
        // addresses.
        if (!StrictIp(text, &ip) || (Number(ip) >> 24) == 127) continue;
        const LocalAddressInfo info = LocalAddressInfoOf(text);
        // A local address whose prefix length is unknown is taken as a /24.
        out.push_back({Number(ip), info.PrefixBits < 0 ? 24 : info.PrefixBits});
    }
    return out;
}

AddressCheck CheckAddresses(const ParamEdits& edits, const TModuleParams& want,
                            const std::vector<LocalSubnet>& local) {
    AddressCheck out;
    bool ipOrMask = false, gateway = false;
    for (const ParamEdit& e : edits) {
        ipOrMask |= e.field->jsonKey == "module_ip" || e.field->jsonKey == "mask";
        gateway |= e.field->jsonKey == "gateway";
    }
    // Only edits to module_ip, mask or gateway call for a check; any other set of edits returns an
    // empty result.
    if (!ipOrMask && !gateway) return out;
    const std::uint32_t ip = Number(want.ModuleIP), mask = Number(want.Mask),
                        gw = Number(want.Gateway);
    const int bits = PrefixOf(mask);
    const std::string subnet = DottedIp(ip & mask) + "/" + std::to_string(bits);
    if (ipOrMask && bits >= 0 && bits <= 30) {
        if ((ip & ~mask) == 0)
            out.error = "module_ip " + DottedIp(ip) + " is the network address of its subnet " +
                        subnet + " (mask " + DottedIp(mask) + ")";
        else if ((ip & ~mask) == ~mask)
            out.error = "module_ip " + DottedIp(ip) + " is the broadcast address of its subnet " +
                        subnet + " (mask " + DottedIp(mask) + ")";
    }
    // An error returns at once, without any warnings.
    if (!out.error.empty()) return out;
    // A gateway of 0 stands for none and is not judged; when the mask's ones are not contiguous,
    // the subnet is shown without a prefix.
    if (gw != 0 && (gw & mask) != (ip & mask))
        out.warnings.push_back("gateway " + DottedIp(gw) + " is outside the module's subnet " +
                               (bits >= 0 ? subnet : DottedIp(ip & mask)) +
                               "; the module will not reach it");
    // Each local subnet is compared under its own prefix; when no local subnet is known, no
    // warning is given.
    if (ipOrMask && !local.empty()) {
        bool reachable = false;
        for (const LocalSubnet& s : local)
            reachable |= (s.address & MaskOf(s.prefixBits)) == (ip & MaskOf(s.prefixBits));
        if (!reachable)
            out.warnings.push_back("module_ip " + DottedIp(ip) +
                                   " lies outside every subnet of this machine; it will still "
                                   "answer searches, but nothing here reaches it directly");
    }
    return out;
}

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
    // An empty string means a good value; otherwise the field's rule text from Rule is returned.
    return ok ? std::string() : Rule(f);
}

ParamEdits ParamEditsFromArgs(const Args& args) {
    ParamEdits edits;
    // Edits follow the order of the field table, not the order in which the options were given.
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
    // The keys are views into `object`, which outlives the set; the first repeated key throws.
    std::set<std::string_view> seen;
    for (const auto& [key, value] : object)
        if (!seen.insert(key).second)
            throw UsageError(where + ": \"" + Excerpt(key) + "\" is given twice");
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
    // The wrapped form is used only when "params" holds an object; otherwise the whole object is
    // read as parameters.
    for (const auto& [key, value] : *obj)
        if (key == "params" && value.Object() != nullptr) inner = value.Object();
    if (inner == nullptr) return ParamEditsFromObject(*obj, where);
    // In the wrapped form, only the keys that describe the module may stand beside "params".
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
        // The key is compared only when `skip` is given, so an empty `skip` keeps every key.
        if (!skip.empty() && key == skip) continue;
        const ParamField* f = FindFieldByJsonKey(key);
        if (f == nullptr) throw UsageError(where + ": unknown parameter \"" + Excerpt(key) + "\"");
        // The types the JSON writer writes, no others (params/params_json.h).
        TModuleParams read = DefaultModuleParams();
        std::string why;
        if (!ParamFromJson(*f, value, read, &why)) throw UsageError(where + ": " + why);
        edits.push_back({f, FieldPlanText(*f, read)});
    }
    return edits;
}

TModuleParams ApplyEdits(const ParamEdits& edits, TModuleParams base) {
    // Edits are applied in order, so a later edit of the same field wins.
    for (const auto& e : edits) Apply(e, base);
    return base;
}

std::vector<std::string> DescribeChanges(const TModuleParams& from, const TModuleParams& to) {
    std::vector<std::string> out;
    for (const ParamField& f : kParamFields) {
        // Fields are compared by their rendered text and reported in the order of the table.
        std::string a = FieldText(f, from), b = FieldText(f, to);
        if (a != b) out.push_back(std::string(f.jsonKey) + ": " + a + " -> " + b);
    }
    return out;
}

std::vector<std::string> NewModuleIps(const ParamEdits& edits) {
    std::vector<std::string> ips;
    // One entry for each module_ip edit, holding the value as the edit holds it, with no
    // normalizing.
    for (const ParamEdit& e : edits)
        if (e.field->jsonKey == "module_ip") ips.push_back(e.value);
    return ips;
}

}  // namespace brenik
