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

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Applies one key's value to `p`.
bool ReadFieldJson(const ParamField& f, const JsonValue& v, TModuleParams& p, std::string* error) {
    auto bad = [&](const std::string& expected) {
        return Fail(error, "\"" + std::string(f.jsonKey) + "\": expected " + expected);
    };
    switch (f.kind) {
        case FieldKind::Ip: {
            auto b = v.IsString() ? IpTextToBytes(std::get<std::string>(v.v)) : std::nullopt;
            if (!b) return bad("an IPv4 address text");
            p.*f.ip = *b;
            return true;
        }
        case FieldKind::Number: {
            auto n = JsonInteger(v, 0, f.max);
            if (!n) return bad("a number 0.." + std::to_string(f.max));
            SetFieldNumber(f, p, static_cast<std::uint32_t>(*n));
            return true;
        }
        case FieldKind::Choice: {
            const long count = static_cast<long>(f.items.size());
            if (f.jsonNumber) {
                auto n = JsonInteger(v, f.numberBase, f.numberBase + count - 1);
                if (!n) return bad(ChoiceNamesText(f));
                SetFieldNumber(f, p, static_cast<std::uint32_t>(*n - f.numberBase));
                return true;
            }
            if (v.IsString()) {
                const std::string& text = std::get<std::string>(v.v);
                int i = ChoiceIndexOf(f, text);
                // A value without a name is written as its decimal text.
                if (i < 0 && f.anyByte && !text.empty() && text.size() <= 3 &&
                    text.find_first_not_of("0123456789") == std::string::npos &&
                    std::stoi(text) <= 255)
                    i = std::stoi(text);
                if (i < 0) return bad(ChoiceNamesText(f));
                SetFieldNumber(f, p, static_cast<std::uint32_t>(i));
                return true;
            }
            auto n = f.anyByte ? JsonInteger(v, 0, 0xFF) : std::nullopt;
            if (!n) return bad(f.anyByte ? "a name or a number 0..255" : ChoiceNamesText(f));
            SetFieldNumber(f, p, static_cast<std::uint32_t>(*n));
            return true;
        }
        case FieldKind::Flag:
            if (!v.IsBool()) return bad("true or false");
            p.*f.flag = std::get<bool>(v.v);
            return true;
    }
    return false;
}

}  // namespace

std::string ParamsToJson(const TModuleParams& p) {
    std::string s = "{";
    for (const ParamField& f : kParamFields) {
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
    TModuleParams p = base;
    for (const auto& [key, value] : *obj) {
        const ParamField* f = FindFieldByJsonKey(key);
        if (f == nullptr) {
            Fail(error, "unknown parameter \"" + key + "\"");
            return std::nullopt;
        }
        if (!ReadFieldJson(*f, value, p, error)) return std::nullopt;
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
