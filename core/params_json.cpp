/*
 * Converts between the numeric choices of a parameter set and their names, and writes a parameter
 * set as one compact JSON object. Names come from two fixed tables, looked up by index or by exact
 * name. JsonEscape quotes text for JSON and passes bytes from 0x80 up unchanged. JsonEscapeBytes
 * quotes raw bytes so that only printable ASCII stays literal.
 */
#include "core/params_json.h"

#include <array>
#include <cstdio>

namespace brenik {

namespace {
constexpr std::array<std::string_view, 4> kWorkNames = {"udp", "tcp-client", "udp-server",
                                                        "tcp-server"};
constexpr std::array<std::string_view, 5> kParityNames = {"none", "odd", "even", "mark", "space"};
}  // namespace

std::string_view WorkModeName(int i) {
    // An index outside the table gives an empty view, which ParamsToJson writes as "".
    return i >= 0 && i < 4 ? kWorkNames[static_cast<std::size_t>(i)] : std::string_view{};
}
std::string_view ParityName(int i) {
    return i >= 0 && i < 5 ? kParityNames[static_cast<std::size_t>(i)] : std::string_view{};
}
// A linear, case-sensitive search, so "UDP" or any unknown name gives -1.
int WorkModeIndex(std::string_view name) {
    for (std::size_t i = 0; i < kWorkNames.size(); ++i)
        if (kWorkNames[i] == name) return static_cast<int>(i);
    return -1;
}
int ParityIndex(std::string_view name) {
    for (std::size_t i = 0; i < kParityNames.size(); ++i)
        if (kParityNames[i] == name) return static_cast<int>(i);
    return -1;
}

std::string JsonEscape(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string JsonEscapeBytes(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u));
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string ParamsToJson(const TModuleParams& p) {
    // The lambda returns const char*, so each use is joined through std::string, because adding
    // two const char* pointers would not compile.
    auto b = [](bool v) { return v ? "true" : "false"; };
    // Always a string: the name of a known mode, the decimal value of any other.
    std::string work = JsonEscape(p.ModuleWork < 4 ? std::string(WorkModeName(p.ModuleWork))
                                                   : std::to_string(p.ModuleWork));
    // For example, ModuleWork 1 gives "work_mode":"tcp-client" and ModuleWork 7 gives
    // "work_mode":"7".
    std::string s = "{";
    s += "\"work_mode\":" + work;
    s += ",\"module_ip\":" + JsonEscape(IpBytesToText(p.ModuleIP));
    s += ",\"mask\":" + JsonEscape(IpBytesToText(p.Mask));
    s += ",\"gateway\":" + JsonEscape(IpBytesToText(p.Gateway));
    s += ",\"baud_rate\":" + std::to_string(p.BaudRate);
    s += ",\"parity\":" + JsonEscape(ParityName(p.P));
    // The stored values are offsets: D 3 is written as 8 data bits, and S 0 as 1 stop bit.
    s += ",\"data_bits\":" + std::to_string(p.D + 5);
    s += ",\"stop_bits\":" + std::to_string(p.S + 1);
    s += ",\"module_port\":" + std::to_string(p.ModulePort);
    s += ",\"dest_ip\":" + JsonEscape(IpBytesToText(p.DeIP));
    s += ",\"dest_port\":" + std::to_string(p.DePort);
    s += ",\"id\":" + std::to_string(p.ID);
    s += std::string(",\"conn_send_id\":") + b(p.ConnSendId);
    s += std::string(",\"data_with_id\":") + b(p.DataWithId);
    s += std::string(",\"rs485\":") + b(p.RS485);
    s += std::string(",\"rs422\":") + b(p.RS422);
    s += std::string(",\"reset\":") + b(p.Reset);
    s += std::string(",\"link\":") + b(p.Link);
    s += std::string(",\"index\":") + b(p.Index);
    s += std::string(",\"rfc2217\":") + b(p.RFC2217);
    s += "}";
    return s;
}

}  // namespace brenik
