#include "sim/sim_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <variant>

#include "core/params_json.h"
#include "core/sys_error.h"

namespace brenik::sim {

namespace {

// A small JSON reader: enough for parameter files and state files (objects, arrays, strings,
// numbers, true/false/null). Depth is limited so that hostile input cannot exhaust the stack.
struct JsonValue;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;
using JsonArray = std::vector<JsonValue>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>,
                 std::shared_ptr<JsonObject>>
        v;
    bool IsString() const { return std::holds_alternative<std::string>(v); }
    bool IsNumber() const { return std::holds_alternative<double>(v); }
    bool IsBool() const { return std::holds_alternative<bool>(v); }
    const JsonObject* Object() const {
        auto p = std::get_if<std::shared_ptr<JsonObject>>(&v);
        return p ? p->get() : nullptr;
    }
    const JsonArray* Array() const {
        auto p = std::get_if<std::shared_ptr<JsonArray>>(&v);
        return p ? p->get() : nullptr;
    }
};

class JsonReader {
  public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    std::optional<JsonValue> ReadDocument(std::string* error) {
        JsonValue v;
        if (!ReadValue(v, 0)) {
            if (error) *error = error_ + " at offset " + std::to_string(pos_);
            return std::nullopt;
        }
        SkipSpace();
        if (pos_ != s_.size()) {
            if (error)
                *error = "unexpected text after the JSON value at offset " + std::to_string(pos_);
            return std::nullopt;
        }
        return v;
    }

  private:
    bool Fail(const char* what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    void SkipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool Literal(std::string_view word) {
        if (s_.compare(pos_, word.size(), word) != 0) return Fail("unknown word");
        pos_ += word.size();
        return true;
    }
    bool ReadValue(JsonValue& out, int depth) {
        if (depth > 32) return Fail("nested too deeply");
        SkipSpace();
        if (pos_ >= s_.size()) return Fail("unexpected end of text");
        char c = s_[pos_];
        if (c == '{') return ReadObject(out, depth);
        if (c == '[') return ReadArray(out, depth);
        if (c == '"') {
            std::string str;
            if (!ReadString(str)) return false;
            out.v = std::move(str);
            return true;
        }
        if (c == 't') {
            out.v = true;
            return Literal("true");
        }
        if (c == 'f') {
            out.v = false;
            return Literal("false");
        }
        if (c == 'n') {
            out.v = nullptr;
            return Literal("null");
        }
        return ReadNumber(out);
    }
    bool ReadNumber(JsonValue& out) {
        std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        while (pos_ < s_.size() &&
               ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.' || s_[pos_] == 'e' ||
                s_[pos_] == 'E' || s_[pos_] == '+' || s_[pos_] == '-'))
            ++pos_;
        if (pos_ == start) return Fail("expected a value");
        std::string num = s_.substr(start, pos_ - start);
        char* end = nullptr;
        double d = std::strtod(num.c_str(), &end);
        if (end == nullptr || *end != '\0') return Fail("bad number");
        out.v = d;
        return true;
    }
    static void PutUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    bool ReadString(std::string& out) {
        ++pos_;  // opening quote
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= s_.size()) break;
            char e = s_[pos_++];
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    if (pos_ + 4 > s_.size()) return Fail("bad \\u escape");
                    unsigned cp = 0;
                    for (int i = 0; i < 4; ++i) {
                        char h = s_[pos_++];
                        cp <<= 4;
                        if (h >= '0' && h <= '9')
                            cp |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f')
                            cp |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F')
                            cp |= static_cast<unsigned>(h - 'A' + 10);
                        else
                            return Fail("bad \\u escape");
                    }
                    PutUtf8(out, cp);
                    break;
                }
                default:
                    return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }
    bool ReadArray(JsonValue& out, int depth) {
        ++pos_;
        auto arr = std::make_shared<JsonArray>();
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            out.v = arr;
            return true;
        }
        for (;;) {
            JsonValue item;
            if (!ReadValue(item, depth + 1)) return false;
            arr->push_back(std::move(item));
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                out.v = arr;
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }
    bool ReadObject(JsonValue& out, int depth) {
        ++pos_;
        auto obj = std::make_shared<JsonObject>();
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            out.v = obj;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a key");
            std::string key;
            if (!ReadString(key)) return false;
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected ':'");
            ++pos_;
            JsonValue item;
            if (!ReadValue(item, depth + 1)) return false;
            obj->emplace_back(std::move(key), std::move(item));
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                out.v = obj;
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }

    const std::string& s_;
    std::size_t pos_ = 0;
    std::string error_;
};

bool SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool Integer(const JsonValue& v, double min, double max, long& out) {
    if (!v.IsNumber()) return false;
    double d = std::get<double>(v.v);
    if (d < min || d > max || d != static_cast<double>(static_cast<long>(d))) return false;
    out = static_cast<long>(d);
    return true;
}

// Applies one key of a parameter object to `p`.
bool ApplyParamKey(const std::string& key, const JsonValue& v, TModuleParams& p,
                   std::string* error) {
    auto bad = [&](const char* expected) {
        return SetError(error, "\"" + key + "\": expected " + expected);
    };
    auto ip = [&](IpField& field) {
        if (!v.IsString()) return bad("an IPv4 address text");
        auto b = IpTextToBytes(std::get<std::string>(v.v));
        if (!b) return bad("an IPv4 address text");
        field = *b;
        return true;
    };
    auto u16 = [&](std::uint16_t& field) {
        long n = 0;
        if (!Integer(v, 0, 65535, n)) return bad("a number 0..65535");
        field = static_cast<std::uint16_t>(n);
        return true;
    };
    auto flag = [&](bool& field) {
        if (!v.IsBool()) return bad("true or false");
        field = std::get<bool>(v.v);
        return true;
    };
    long n = 0;
    if (key == "work_mode") {
        if (v.IsString()) {
            const auto& text = std::get<std::string>(v.v);
            int i = WorkModeIndex(text);
            // Values without a name are written as their decimal text.
            if (i < 0 && !text.empty() && text.size() <= 3 &&
                text.find_first_not_of("0123456789") == std::string::npos && std::stoi(text) <= 255)
                i = std::stoi(text);
            if (i < 0) return bad("udp, tcp-client, udp-server, tcp-server or 0..255");
            p.ModuleWork = static_cast<std::uint8_t>(i);
            return true;
        }
        if (!Integer(v, 0, 255, n)) return bad("a work mode name or a number 0..255");
        p.ModuleWork = static_cast<std::uint8_t>(n);
        return true;
    }
    if (key == "parity") {
        int i = v.IsString() ? ParityIndex(std::get<std::string>(v.v)) : -1;
        if (i < 0) return bad("none, odd, even, mark or space");
        p.P = static_cast<std::uint8_t>(i);
        return true;
    }
    if (key == "data_bits") {
        if (!Integer(v, 5, 8, n)) return bad("5, 6, 7 or 8");
        p.D = static_cast<std::uint8_t>(n - 5);
        return true;
    }
    if (key == "stop_bits") {
        if (!Integer(v, 1, 2, n)) return bad("1 or 2");
        p.S = static_cast<std::uint8_t>(n - 1);
        return true;
    }
    if (key == "baud_rate") {
        if (!Integer(v, 0, 16777215, n)) return bad("a number 0..16777215");
        p.BaudRate = static_cast<std::uint32_t>(n);
        return true;
    }
    if (key == "module_ip") return ip(p.ModuleIP);
    if (key == "mask") return ip(p.Mask);
    if (key == "gateway") return ip(p.Gateway);
    if (key == "dest_ip") return ip(p.DeIP);
    if (key == "module_port") return u16(p.ModulePort);
    if (key == "dest_port") return u16(p.DePort);
    if (key == "id") return u16(p.ID);
    if (key == "conn_send_id") return flag(p.ConnSendId);
    if (key == "data_with_id") return flag(p.DataWithId);
    if (key == "rs485") return flag(p.RS485);
    if (key == "rs422") return flag(p.RS422);
    if (key == "reset") return flag(p.Reset);
    if (key == "link") return flag(p.Link);
    if (key == "index") return flag(p.Index);
    if (key == "rfc2217") return flag(p.RFC2217);
    return SetError(error, "unknown parameter \"" + key + "\"");
}

std::optional<TModuleParams> ParamsFromObject(const JsonValue& v, std::string* error) {
    const JsonObject* obj = v.Object();
    if (obj == nullptr) {
        SetError(error, "expected a JSON object of parameters");
        return std::nullopt;
    }
    TModuleParams p = DefaultModuleParams();
    for (const auto& [key, value] : *obj)
        if (!ApplyParamKey(key, value, p, error)) return std::nullopt;
    return p;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        int err = errno;
        SetError(error, path + ": " + ErrnoText(err != 0 ? err : ENOENT));
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        SetError(error, path + ": read error");
        return std::nullopt;
    }
    return ss.str();
}

// "4.13" -> 0x4D.
std::optional<std::uint8_t> VersionFromText(const std::string& text) {
    auto dot = text.find('.');
    if (dot == std::string::npos) return std::nullopt;
    auto hi = ParseDecimal(text.substr(0, dot), 15);
    auto lo = ParseDecimal(text.substr(dot + 1), 15);
    if (!hi || !lo) return std::nullopt;
    return static_cast<std::uint8_t>((*hi << 4) | *lo);
}

}  // namespace

std::optional<TModuleParams> ParseParamsJson(const std::string& text, std::string* error) {
    JsonReader reader(text);
    auto doc = reader.ReadDocument(error);
    if (!doc) return std::nullopt;
    return ParamsFromObject(*doc, error);
}

std::optional<TModuleParams> LoadParamsFile(const std::string& path, std::string* error) {
    auto text = ReadWholeFile(path, error);
    if (!text) return std::nullopt;
    std::string why;
    auto p = ParseParamsJson(*text, &why);
    if (!p) SetError(error, path + ": " + why);
    return p;
}

namespace {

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
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return SetError(error, tmp + ": " + ErrnoText(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            close(fd);
            unlink(tmp.c_str());
            return SetError(error, tmp + ": " + ErrnoText(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        return SetError(error, tmp + ": " + ErrnoText(err));
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        return SetError(error, path + ": " + ErrnoText(err));
    }
    return true;
}

std::optional<std::vector<ModuleState>> ParseStateJson(const std::string& text,
                                                       std::string* error) {
    JsonReader reader(text);
    auto doc = reader.ReadDocument(error);
    if (!doc) return std::nullopt;
    const JsonObject* root = doc->Object();
    const JsonArray* list = nullptr;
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

}  // namespace brenik::sim
