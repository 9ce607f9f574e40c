/*
 * Converts between the ParamForm controls and a TModuleParams record through the field table.
 * Reading walks the rows in block order and stops at the first field that will not convert;
 * showing fills every control from the record. The defaults are each row's factory default, and
 * DefaultModuleParams reads them back, so they must convert.
 */
#include "params/param_form.h"

#include "params/field_table.h"

namespace brenik {

int ItemIndexOrNone(long long index, std::size_t count) {
    // Work mode 7 with four items, or any negative index, selects nothing.
    if (index < 0 || index >= static_cast<long long>(count)) return kNoItem;
    return static_cast<int>(index);
}

ParamForm LoadDefaultParams() {
    ParamForm form;
    for (const ParamField& f : kParamFields) {
        if (f.text) form.*f.text = std::string(f.defaultText);
        if (f.index) form.*f.index = f.defaultIndex;
        if (f.check) form.*f.check = f.defaultOn;
    }
    return form;
}

TModuleParams DefaultModuleParams() {
    // The optional is dereferenced directly, so this relies on every factory default converting.
    return *ReadParamsFromControls(LoadDefaultParams()).params;
}

namespace {

// One field of the form into `p`; false when its value does not convert.
bool ReadField(const ParamField& f, const ParamForm& form, TModuleParams& p) {
    switch (f.kind) {
        case FieldKind::Ip: {
            auto v = IpTextToBytes(form.*f.text);
            if (!v) return false;
            p.*f.ip = *v;
            return true;
        }
        case FieldKind::Number: {
            auto v = ParseDecimal(form.*f.text, f.max);
            if (!v) return false;
            SetFieldNumber(f, p, *v);
            return true;
        }
        case FieldKind::Choice: {
            // A combo without an item (only from a bad settings value) has no value.
            const int i = form.*f.index;
            // anyByte rows take any byte, e.g. 200 for work mode; others only 0..items-1, so
            // kNoItem fails.
            const int last = f.anyByte ? 0xFF : static_cast<int>(f.items.size()) - 1;
            if (i < 0 || i > last) return false;
            SetFieldNumber(f, p, static_cast<std::uint32_t>(i));
            return true;
        }
        case FieldKind::Flag:
            p.*f.flag = form.*f.check;
            return true;
    }
    return false;
}

}  // namespace

FormRead ReadParamsFromControls(const ParamForm& form) {
    TModuleParams p;
    // Block order decides which failing field is reported when several fail.
    for (std::size_t i : kBlockOrder) {
        const ParamField& f = kParamFields[i];
        if (!ReadField(f, form, p)) return {std::nullopt, &f};
    }
    return {p, nullptr};
}

std::string_view FirstInvalidField(const ParamForm& form) {
    const FormRead r = ReadParamsFromControls(form);
    return r.failed ? r.failed->name : std::string_view{};
}

ParamForm ShowParams(const TModuleParams& p) {
    ParamForm form;
    for (const ParamField& f : kParamFields) {
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                form.*f.text = FieldText(f, p);
                break;
            case FieldKind::Choice:
                // Work mode 9 leaves the combo empty, and reading that form back then fails.
                form.*f.index = ItemIndexOrNone(FieldNumber(f, p), f.items.size());
                break;
            case FieldKind::Flag:
                form.*f.check = p.*f.flag;
                break;
        }
    }
    return form;
}

}  // namespace brenik
