/*
 * Parses JSON text into JsonValue trees and writes quoted JSON strings. ParseJson builds a
 * JsonReader and calls ReadDocument, which calls ReadValue. ReadValue picks a reader by the first
 * character, and ReadArray and ReadObject call it back for each element with the depth one higher.
 * All readers share one position, one value budget and the first error message, and the offset is
 * added once parsing stops. JsonInteger checks that a parsed number is a whole number within given
 * bounds.
 */
#include "core/json.h"

#include <cstdio>
#include <cstdlib>

namespace brenik {

namespace {

// Holds a view of the caller's text, so the text must outlive the reader; the position and error
// are never reset, so each reader parses one document.
class JsonReader {
  public:
    JsonReader(std::string_view text, std::size_t maxValues) : s_(text), valuesLeft_(maxValues) {}

    // Succeeds only when one value is read and nothing but spaces, tabs and line ends follows it,
    // so "1 2" fails with offset 2.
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
    // Every false returned by a reader starts here, so error_ is always set when parsing fails,
    // and it keeps the first message.
    bool Fail(const char* what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    void SkipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // out.v is already set from the first letter; a word that differs or is cut off by the end,
    // like "nul", fails as "unknown word".
    bool Literal(std::string_view word) {
        if (s_.compare(pos_, word.size(), word) != 0) return Fail("unknown word");
        pos_ += word.size();
        return true;
    }
    // Each call spends one unit of the budget, so with maxValues 3 the text [1,2] is accepted and
    // [1,2,3] fails; object keys go through ReadString directly and are not counted. Depth 0 is
    // the top level and a value at depth 33 fails, so 33 nested arrays pass only when the
    // innermost is empty.
    bool ReadValue(JsonValue& out, int depth) {
        if (depth > 32) return Fail("nested too deeply");
        if (valuesLeft_ == 0) return Fail("too many values");
        --valuesLeft_;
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
    // Takes the longest run of number characters and requires strtod to use all of it: "1.5e3"
    // gives 1500 with integer false, "-42" gives -42 with integer true, and "1-2" fails as a bad
    // number because strtod stops at the second '-'. A character that cannot start a number fails
    // as "expected a value".
    bool ReadNumber(JsonValue& out) {
        std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        while (pos_ < s_.size() &&
               ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.' || s_[pos_] == 'e' ||
                s_[pos_] == 'E' || s_[pos_] == '+' || s_[pos_] == '-'))
            ++pos_;
        if (pos_ == start) return Fail("expected a value");
        std::string num(s_.substr(start, pos_ - start));
        char* end = nullptr;
        double d = std::strtod(num.c_str(), &end);
        if (end == nullptr || *end != '\0') return Fail("bad number");
        out.v = d;
        // digits is the sign's length, 0 or 1; integer needs at least one character after it and
        // only digits there, so "007" counts.
        const std::size_t digits = num[0] == '-' ? 1 : 0;
        out.integer =
            num.size() > digits && num.find_first_not_of("0123456789", digits) == std::string::npos;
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
    // Starts at the opening quote and returns after consuming the closing one; a backslash as the
    // last character leaves the loop and fails as an unterminated string.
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
    // A comma must be followed by a value, so "[1,]" fails with "expected a value" when ReadValue
    // meets ']'.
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
    // Members keep their order in the text, and a repeated key is appended again rather than
    // replacing the earlier one; {"a":1,} fails with "expected a key".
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

    std::string_view s_;
    std::size_t valuesLeft_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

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

std::optional<JsonValue> ParseJson(std::string_view text, std::string* error,
                                   std::size_t maxValues) {
    return JsonReader(text, maxValues).ReadDocument(error);
}

// Needs the integer flag set by ReadNumber and a value in min..max that survives conversion to
// long unchanged; with min 0 and max 65535, 70000 gives nullopt, and so does 1e3 because its flag
// is false.
std::optional<long> JsonInteger(const JsonValue& v, long min, long max) {
    if (!v.IsNumber() || !v.integer) return std::nullopt;
    double d = std::get<double>(v.v);
    if (d < static_cast<double>(min) || d > static_cast<double>(max) ||
        d != static_cast<double>(static_cast<long>(d)))
        return std::nullopt;
    return static_cast<long>(d);
}

}  // namespace brenik
