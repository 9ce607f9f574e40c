// Parameter values given on the command line or in a file, checked strictly before anything is
// sent: an address is exactly four decimal numbers 0..255, a number is decimal digits within
// its field's range, a choice one of its names, a switch on or off. In JSON each value has the
// type the JSON writer gives it (ParamFromJson). Every field comes from the parameter field
// table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/args.h"
#include "core/json.h"
#include "params/field_table.h"
#include "protocol/params.h"

namespace brenik::cli {

// One field to change and its value as given.
struct ParamEdit {
    const ParamField* field = nullptr;
    std::string value;
};
using ParamEdits = std::vector<ParamEdit>;

// Checks one value for its field; the empty string when it is good, else the rule it breaks
// ("not an IPv4 address: four decimal numbers 0..255 separated by dots").
std::string CheckParamValue(const ParamField& field, std::string_view value);

// The parameter options given in `args`, each checked (UsageError naming the option and the
// rule).
ParamEdits ParamEditsFromArgs(const Args& args);
// A JSON document of parameters: the object `brenikctl read --json` prints (its "params") or a
// parameters object with any of the keys. UsageError naming `where` and the key on a bad value
// or a key given twice.
ParamEdits ParamEditsFromJson(std::string_view json, const std::string& where);
// The same for one parsed object; the key `skip` (e.g. "mac" of a plan row) is left out.
ParamEdits ParamEditsFromObject(const JsonObject& object, const std::string& where,
                                std::string_view skip = {});

// UsageError naming `where` and the key when a key appears twice in `object` (no later value
// silently wins).
void RefuseRepeatedKeys(const JsonObject& object, const std::string& where);

// `base` with the edits applied (they were checked when made).
TModuleParams ApplyEdits(const ParamEdits& edits, TModuleParams base);

// "module_ip: 10.71.1.5 -> 10.71.1.9" for every field that differs.
std::vector<std::string> DescribeChanges(const TModuleParams& from, const TModuleParams& to);

}  // namespace brenik::cli
