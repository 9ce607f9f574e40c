#include "core/args.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/paths.h"
#include "core/sys_error.h"
#include "core/text.h"

namespace brenik {

Args::Args(const std::vector<std::string>& words, const std::vector<OptionSpec>& spec) {
    auto find = [&spec](const std::string& name) -> const OptionSpec* {
        for (const auto& s : spec)
            if (s.name == name) return &s;
        return nullptr;
    };
    for (const auto& w : words) {
        if (w == "--") break;
        if (w == kListOptionsWord) throw OptionListWanted(spec);
    }
    bool onlyPositional = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!onlyPositional && w == "--") {
            onlyPositional = true;  // every later word is positional, even "--name"
            continue;
        }
        if (onlyPositional || w.size() < 3 || w.compare(0, 2, "--") != 0) {
            positional_.push_back(w);
            continue;
        }
        std::string name = w.substr(2);
        std::optional<std::string> value;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* s = find(name);
        if (s == nullptr) throw UsageError("unknown option --" + name);
        if (s->takesValue) {
            if (!value) {
                if (i + 1 >= words.size()) throw UsageError("option --" + name + " needs a value");
                value = words[++i];
            }
        } else if (value) {
            throw UsageError("option --" + name + " takes no value");
        }
        auto [it, fresh] = values_.try_emplace(name, value.value_or(""));
        if (!fresh && s->takesValue)
            throw UsageError("--" + name + " is given twice ('" + it->second + "', then '" +
                             *value + "'); give it once");
    }
}

void Args::RefuseTogether(const std::string& a, const std::string& b) const {
    if (Has(a) && Has(b))
        throw UsageError("--" + a + " and --" + b + " contradict each other; give one of them");
}

std::optional<std::string> Args::Get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Args::GetOr(const std::string& name, const std::string& def) const {
    return Get(name).value_or(def);
}

long Args::GetInt(const std::string& name, long def, long min, long max, int base) const {
    auto v = Get(name);
    if (!v) return def;
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(v->c_str(), &end, base);
    if (v->empty() || *end != '\0' || errno != 0 || n < min || n > max)
        throw UsageError("--" + name + " needs a number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + *v + "'");
    return n;
}

std::string NormalizeMacOption(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == ':' || c == '-' || c == '.' || c == ' ') continue;  // aabb.ccdd.eeff too
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) throw UsageError("MAC '" + text + "' is not hexadecimal");
        digits.push_back(static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c));
    }
    if (digits.size() != 12) throw UsageError("MAC '" + text + "' needs 12 hex digits");
    return digits;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

namespace {

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
    }
    if (i < bytes.size()) AppendUtf8(out, kReplacement);
    return out;
}

}  // namespace

std::string TextFileToUtf8(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return Utf16ToUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return Utf16ToUtf8(bytes.substr(2), true);
    return std::string(WithoutByteOrderMark(bytes));
}

std::string ReadOptionFile(const std::string& path, const std::string& label) {
    std::string text;
    if (const int err = ReadStream(path, text); err != 0)
        throw UsageError((label.empty() ? "" : label + " ") + path +
                         ": cannot read: " + ErrnoText(err));
    return TextFileToUtf8(text);
}

}  // namespace brenik
