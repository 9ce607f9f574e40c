// The parameter form's conversions to and from the parameter set (the form itself, the
// controls as they hold the values, is in param_controls.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "params/param_controls.h"
#include "protocol/params.h"

namespace brenik {

struct ParamField;

// An index outside 0..count-1 becomes kNoItem, as a combo box without that item would show it.
int ItemIndexOrNone(long long index, std::size_t count);

// The defaults of the parameter set, as the controls show them.
ParamForm LoadDefaultParams();
TModuleParams DefaultModuleParams();

// Record -> form: decimal texts, dotted addresses; an index outside its list selects nothing.
ParamForm ShowParams(const TModuleParams& p);

// Form -> record. The fields are checked in the order of the parameter block; the first one
// that does not convert ends the conversion and is named in `failed`.
struct FormRead {
    std::optional<TModuleParams> params;
    const ParamField* failed = nullptr;
    bool ok() const { return params.has_value(); }
};
FormRead ReadParamsFromControls(const ParamForm& form);

// Name of the first field that does not convert, or empty when the form converts.
std::string_view FirstInvalidField(const ParamForm& form);

}  // namespace brenik
