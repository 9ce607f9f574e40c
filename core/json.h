// A small JSON reader and the string escape of the JSON writers: enough for parameter files,
// simulator state files and brenikctl output (objects, arrays, strings, numbers,
// true/false/null).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brenik {

// The text with the surrounding quotes, escaped.
std::string JsonEscape(std::string_view s);
// Raw bytes (not UTF-8 text) as a JSON string: printable ASCII as it is, every other byte,
// '"' and '\\' as \u00XX, so any byte sequence gives valid JSON that maps back byte for byte.
std::string JsonEscapeBytes(std::string_view s);

struct JsonValue;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;
using JsonArray = std::vector<JsonValue>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>,
                 std::shared_ptr<JsonObject>>
        v;
    // A number written as an integer: digits with an optional leading '-', no fraction or
    // exponent.
    bool integer = false;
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

// One JSON document. Nesting is limited so that hostile input cannot exhaust the stack, and
// the number of values (every number, text, list and object counts one) to maxValues, so that
// the memory a document takes stays a small multiple of what its reader expects.
// nullopt with *error set (the reason and the offset) when the text is not JSON.
std::optional<JsonValue> ParseJson(std::string_view text, std::string* error,
                                   std::size_t maxValues = static_cast<std::size_t>(-1));

// A number written as an integer (not 1e3 or 4001.0) within min..max.
std::optional<long> JsonInteger(const JsonValue& v, long min, long max);

}  // namespace brenik
