/*
 * Parses command words into positional words and named options, checks them against an option
 * spec, and offers typed getters plus helpers for option files and for showing arbitrary text in
 * messages. The constructor fills a name-to-value map that Get, GetOr, GetInt and the Refuse
 * checks read afterwards. Excerpt escapes control bytes and non-UTF-8 bytes; NormalizeMacOption
 * uses it to quote the text it refuses. ReadOptionFile reads a file or standard input, converts
 * UTF-16 to UTF-8, drops a UTF-8 byte-order mark and refuses text that holds a zero byte.
 */
#include "core/args.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/atomic_file.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/text_encoding.h"

namespace brenik {

Args::Args(const std::vector<std::string>& words, const std::vector<OptionSpec>& spec) {
    auto find = [&spec](const std::string& name) -> const OptionSpec* {
        for (const auto& s : spec)
            if (s.name == name) return &s;
        return nullptr;
    };
    // The list-options word is looked for before any parsing, so it wins over an unknown option or
    // a missing value. Words after "--" do not count.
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
        // Words shorter than three characters, such as "-" or "-x", and words that do not start
        // with "--" are positional.
        if (onlyPositional || w.size() < 3 || w.compare(0, 2, "--") != 0) {
            positional_.push_back(w);
            continue;
        }
        std::string name = w.substr(2);
        std::optional<std::string> value;
        // The --name=value form. The value may be empty: "--note=" gives "".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* s = find(name);
        if (s == nullptr) throw UsageError("unknown option --" + name);
        if (s->takesValue) {
            if (!value) {
                if (i + 1 >= words.size()) throw UsageError("option --" + name + " needs a value");
                // The next word becomes the value even when it looks like an option: "--ip --port"
                // gives --ip the value "--port".
                value = words[++i];
            }
        } else if (value) {
            throw UsageError("option --" + name + " takes no value");
        }
        // A repeated switch is accepted and stays set. Only a repeated option that takes a value
        // is refused, and the message quotes both values.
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
    // Switches store "", so only value options whose value is "-" count here. The message names
    // only the first two readers.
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
    // Uses strtol with the caller's base. An empty text, trailing characters, ERANGE, or a result
    // outside min..max all give the same message.
    long n = std::strtol(v->c_str(), &end, base);
    if (v->empty() || *end != '\0' || errno != 0 || n < min || n > max)
        throw UsageError("--" + name + " needs a number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + *v + "'");
    return n;
}

std::string NormalizeMacOption(const std::string& text) {
    std::string digits;
    for (char c : text) {
        // Separators may appear anywhere and any number of times, so "aa:bb-cc.dd ee ff" is
        // accepted; lowercase digits are upper-cased, giving "AABBCCDDEEFF".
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
    // mark receives the length of the byte-order mark, which is skipped before UTF-16 is decoded.
    const TextEncoding e = DetectEncoding(bytes, &mark);
    if (e != TextEncoding::Utf16Le && e != TextEncoding::Utf16Be)
        return std::string(WithoutByteOrderMark(bytes));
    std::string text;
    (void)DecodeText(bytes.substr(mark), e, text);
    return text;
}

namespace {

// The length of the UTF-8 character at text[i], 0 when the bytes there are no UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t Utf8CharLength(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead bytes C0, C1 and F5..FF are refused. lo and hi narrow the second byte: E0 needs A0..BF
    // (no overlong form), ED needs 80..9F (no surrogates), F0 needs 90..BF, and F4 needs 80..8F
    // (nothing past U+10FFFF).
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused instead of being read past the end.
    if (i + n > text.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    // The second byte was range-checked above; the remaining bytes must be continuation bytes
    // 80..BF.
    for (std::size_t k = 2; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

void AppendHexByte(std::string& out, unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
}

}  // namespace

std::string Excerpt(std::string_view text, std::size_t most) {
    std::string out;
    std::size_t i = 0;
    // most limits the output size and is checked before each character, so the result can pass it
    // by one character or one run of escapes.
    while (i < text.size() && out.size() < most) {
        const std::size_t n = Utf8CharLength(text, i);
        const auto c = static_cast<unsigned char>(text[i]);
        // Control characters (an escape sequence starts with one; C1 controls are C2 80..9F)
        // and bytes that are no UTF-8 are shown as their hex values.
        const bool control =
            c < 0x20 || c == 0x7F ||
            (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (n == 0 || control) {
            // An invalid byte is escaped on its own, and scanning resumes at the next byte. A
            // control character is one byte, or the two bytes of a C1 control, each shown as \xNN.
            for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k)
                AppendHexByte(out, static_cast<unsigned char>(text[i + k]));
            i += std::max<std::size_t>(n, 1);
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    // The suffix gives the full input length in bytes, not the number of bytes left out.
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string ShownText(std::string_view text) {
    return Excerpt(text, std::string::npos);
}

namespace {

// An input text holds no zero byte; where it does, it is most likely UTF-16 saved without its
// byte-order mark (every other byte zero for Latin text).
std::string CheckedText(std::string text, const std::string& where) {
    const std::size_t zero = text.find('\0');
    if (zero == std::string::npos) return text;
    std::size_t zeros = 0;
    // Only the first 256 bytes are sampled, and a quarter or more zeros counts as UTF-16. For
    // example, "ab" in UTF-16LE is 61 00 62 00: 2 zeros in 4 bytes, and 2*4 >= 4.
    const std::size_t probe = std::min<std::size_t>(text.size(), 256);
    for (std::size_t i = 0; i < probe; ++i) zeros += text[i] == '\0' ? 1 : 0;
    if (zeros * 4 >= probe)
        throw UsageError(where +
                         "looks like UTF-16 text without a byte-order mark (every other byte "
                         "is zero); save it as UTF-8, or as UTF-16 with its byte-order mark");
    throw UsageError(where + "holds a zero byte at offset " + std::to_string(zero) +
                     ": not a text file");
}

}  // namespace

std::string ReadOptionFile(const std::string& path, const std::string& label, bool stdinAllowed) {
    // where ends in ": " and starts every message: label "plan" and path "a.json" give "plan
    // a.json: ".
    const std::string where = (label.empty() ? "" : label + " ") + path + ": ";
    std::string text;
    // Without stdinAllowed, "-" is read as a file named "-".
    if (path == "-" && stdinAllowed) {
        char buf[65536];
        for (;;) {
            const std::size_t n = std::fread(buf, 1, sizeof buf, stdin);
            // The size is checked before each append, so standard input is never held beyond
            // kMaxOptionFileBytes; ">> 20" states the limit in MiB.
            if (text.size() + n > kMaxOptionFileBytes)
                throw UsageError(where + "standard input holds more than " +
                                 std::to_string(kMaxOptionFileBytes >> 20) +
                                 " MiB, the most an option file may hold");
            text.append(buf, n);
            // A short read means end of input or an error; ferror below tells them apart.
            if (n < sizeof buf) break;
        }
        if (std::ferror(stdin)) throw UsageError(where + "cannot read standard input");
        return CheckedText(TextFileToUtf8(text), where);
    }
    if (const std::string device = ReservedDeviceName(path); !device.empty())
        throw UsageError(where + device + " is a reserved device name of Windows, not a file");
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
    return CheckedText(TextFileToUtf8(text), where);
}

}  // namespace brenik
