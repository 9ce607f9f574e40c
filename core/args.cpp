#include "core/args.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/atomic_file.h"
#include "core/text.h"
#include "core/text_encoding.h"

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

void Args::RefuseStandardInputTwice() const {
    std::vector<std::string> readers;
    for (const auto& [name, value] : values_)
        if (value == "-") readers.push_back("--" + name);
    for (const auto& word : positional_)
        if (word == "-") readers.push_back("the argument -");
    if (readers.size() > 1)
        throw UsageError(readers[0] + " and " + readers[1] +
                         " both read standard input, which can be read only once; give a file "
                         "for one of them");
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
        if (!hex) throw UsageError("MAC '" + Excerpt(text) + "' is not hexadecimal");
        digits.push_back(static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c));
    }
    if (digits.size() != 12) throw UsageError("MAC '" + Excerpt(text) + "' needs 12 hex digits");
    return digits;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

std::string TextFileToUtf8(std::string_view bytes) {
    std::size_t mark = 0;
    const TextEncoding e = DetectEncoding(bytes, &mark);
    if (e != TextEncoding::Utf16Le && e != TextEncoding::Utf16Be)
        return std::string(WithoutByteOrderMark(bytes));
    std::string text;
    (void)DecodeText(bytes.substr(mark), e, text);
    return text;
}

std::string Excerpt(std::string_view text, std::size_t most) {
    std::string out;
    std::size_t i = 0;
    for (; i < text.size() && out.size() < most; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    if (i < text.size()) {
        // Not in the middle of a UTF-8 character.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
            out.pop_back();
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

std::string ReadOptionFile(const std::string& path, const std::string& label, bool stdinAllowed) {
    const std::string where = (label.empty() ? "" : label + " ") + path + ": ";
    std::string text;
    if (path == "-" && stdinAllowed) {
        char buf[65536];
        for (;;) {
            const std::size_t n = std::fread(buf, 1, sizeof buf, stdin);
            if (text.size() + n > kMaxOptionFileBytes)
                throw UsageError(where + "standard input holds more than " +
                                 std::to_string(kMaxOptionFileBytes >> 20) +
                                 " MiB, the most an option file may hold");
            text.append(buf, n);
            if (n < sizeof buf) break;
        }
        if (std::ferror(stdin)) throw UsageError(where + "cannot read standard input");
        return TextFileToUtf8(text);
    }
    // Regular files only, opened without blocking: a FIFO without a writer or a device such
    // as /dev/zero is refused at once instead of hanging or growing without end.
    const OsCause err = ReadWholeFile(path, text, kMaxOptionFileBytes);
    if (err.Is(EFBIG))
        throw UsageError(where + "larger than " + std::to_string(kMaxOptionFileBytes >> 20) +
                         " MiB, the most an option file may hold");
    if (err.Is(EINVAL))
        throw UsageError(where + "cannot read: not a regular file" +
                         (stdinAllowed ? " (give a file, or - for standard input)" : ""));
    if (err) throw UsageError(where + "cannot read: " + err.Text());
    return TextFileToUtf8(text);
}

}  // namespace brenik
