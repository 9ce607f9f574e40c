/*
 * Writes a TModuleParams record as one JSON object and reads such objects back, each row's kind
 * deciding its JSON type. Reading copies a base record and converts each key's value strictly. It
 * stops at the first unknown key, repeated key, or mistyped or out-of-range value, with a message
 * naming the key.
 */
#include "params/params_json.h"

#include "params/field_table.h"

namespace brenik {

namespace {

std::string FieldJson(const ParamField& f, const TModuleParams& p) {
    switch (f.kind) {
        case FieldKind::Ip:
            return JsonEscape(IpBytesToText(p.*f.ip));
        case FieldKind::Number:
            return std::to_string(FieldNumber(f, p));
        case FieldKind::Choice: {
            const std::uint32_t v = FieldNumber(f, p);
            // Stop bits index 1 with base 1 writes the bare number 2.
            if (f.jsonNumber) return FieldValueText(f, p);
            if (v < f.names.size()) return JsonEscape(f.names[v]);
            // Always a string: a value no name stands for as its decimal text.
            return JsonEscape(f.anyByte ? std::to_string(v) : std::string());
        }
        case FieldKind::Flag:
            return p.*f.flag ? "true" : "false";
    }
    return {};
}

// Always false, so callers can return its result directly.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Exactly four decimal numbers 0..255 separated by dots, as the writer writes an address.
std::optional<IpField> StrictIpText(std::string_view text) {
    IpField field{};
    std::size_t part = 0, start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // Runs one step past the end so the last part is handled like the others.
        if (i < text.size() && text[i] != '.') continue;
        // Parts over three characters fail before parsing, so "0255" is refused.
        auto v = i - start <= 3 ? ParseDecimal(text.substr(start, i - start), 255) : std::nullopt;
        if (!v || part >= 4) return std::nullopt;
        field[3 - part++] = static_cast<std::uint8_t>(*v);  // the field keeps the last part first
        start = i + 1;
    }
    // Three parts fail here; a fifth fails in the loop.
    if (part != 4) return std::nullopt;
    return field;
}

}  // namespace

bool ParamFromJson(const ParamField& f, const JsonValue& v, TModuleParams& p, std::string* error) {
    auto bad = [&](const std::string& expected) {
        // The message reads like "dest_port": expected an integer 0..65535 (digits, no quotes).
        return Fail(error, "\"" + std::string(f.jsonKey) + "\": expected " + expected);
    };
    switch (f.kind) {
        case FieldKind::Ip: {
            auto b = v.IsString() ? StrictIpText(std::get<std::string>(v.v)) : std::nullopt;
            if (!b) return bad("an IPv4 address text");
            p.*f.ip = *b;
            return true;
        }
        case FieldKind::Number: {
            auto n = JsonInteger(v, 0, f.max);
            if (!n) return bad("an integer 0.." + std::to_string(f.max) + " (digits, no quotes)");
            SetFieldNumber(f, p, static_cast<std::uint32_t>(*n));
            return true;
        }
        case FieldKind::Choice: {
            if (f.jsonNumber) {
                const long count = static_cast<long>(f.items.size());
                // Data bits accept 5..8; the stored index subtracts the base, so 8 becomes 3.
                auto n = JsonInteger(v, f.numberBase, f.numberBase + count - 1);
                if (!n) return bad(ChoiceNamesText(f) + " (no quotes)");
                SetFieldNumber(f, p, static_cast<std::uint32_t>(*n - f.numberBase));
                return true;
            }
            const std::string* text = std::get_if<std::string>(&v.v);
            int i = text != nullptr ? ChoiceIndexOf(f, *text) : -1;
            // A value no name stands for is written as its decimal text; earlier versions
            // wrote it as a number, and files keep those.
            if (i < 0 && text != nullptr && f.anyByte && text->size() <= 3)
                if (auto n = ParseDecimal(*text, 0xFF)) i = static_cast<int>(*n);
            // Only a non-string reaches this: anyByte rows take a JSON integer 0..255 as the
            // index, so 6 reads as work mode 6.
            if (i < 0 && text == nullptr && f.anyByte)
                if (auto n = JsonInteger(v, 0, 0xFF)) i = static_cast<int>(*n);
            // For work mode the message ends "udp, tcp-client, udp-server or tcp-server, or a
            // number 0..255".
            if (i < 0) return bad(ChoiceNamesText(f) + (f.anyByte ? ", or a number 0..255" : ""));
            SetFieldNumber(f, p, static_cast<std::uint32_t>(i));
            return true;
        }
        case FieldKind::Flag:
            if (!v.IsBool()) return bad("true or false");
            p.*f.flag = std::get<bool>(v.v);
            return true;
    }
    return false;
}

std::string ParamsToJson(const TModuleParams& p) {
    std::string s = "{";
    for (const ParamField& f : kParamFields) {
        // A comma goes before each pair after the first, known by the text holding more than "{".
        if (s.size() > 1) s += ",";
        s += "\"" + std::string(f.jsonKey) + "\":" + FieldJson(f, p);
    }
    s += "}";
    return s;
}

std::optional<TModuleParams> ParamsFromJsonValue(const JsonValue& object, const TModuleParams& base,
                                                 std::string* error) {
    const JsonObject* obj = object.Object();
    if (obj == nullptr) {
        Fail(error, "expected a JSON object of parameters");
        return std::nullopt;
    }
    // Keys absent from the object keep base's values.
    TModuleParams p = base;
    for (auto it = obj->begin(); it != obj->end(); ++it) {
        const auto& [key, value] = *it;
        const ParamField* f = FindFieldByJsonKey(key);
        if (f == nullptr) {
            Fail(error, "unknown parameter \"" + key + "\"");
            return std::nullopt;
        }
        // Each key is checked against those before it, so a key's second occurrence fails.
        for (auto earlier = obj->begin(); earlier != it; ++earlier) {
            if (earlier->first == key) {
                Fail(error, "\"" + key + "\" is given twice");
                return std::nullopt;
            }
        }
        // On failure the partly updated copy is dropped; base stays as it was.
        if (!ParamFromJson(*f, value, p, error)) return std::nullopt;
    }
    return p;
}

std::optional<TModuleParams> ParamsFromJson(std::string_view json, const TModuleParams& base,
                                            std::string* error) {
    auto doc = ParseJson(json, error);
    if (!doc) return std::nullopt;
    return ParamsFromJsonValue(*doc, base, error);
}

}  // namespace brenik
