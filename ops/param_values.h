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

namespace brenik {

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

// The module IPs that `edits` give, as written.
std::vector<std::string> NewModuleIps(const ParamEdits& edits);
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

// The value of one field in the form options, plan cells and CSV output share: an address, a
// decimal number, a choice by its name (by its number where no name stands for it), on or off.
std::string FieldPlanText(const ParamField& f, const TModuleParams& p);

// An address as a number (first part highest) as dotted text.
std::string DottedIp(std::uint32_t v);

// The serial rates a module line is set to without --any-baud.
std::string StandardBaudRatesText();

// Values no module should be given, refused before anything is sent (UsageError naming
// `where` and the field): a baud rate no serial line uses (any rate above 0 with `anyBaud`);
// a module IP 0.0.0.0, 255.255.255.255, loopback or multicast. With `current` (what the
// module reported), only edits that change its value count: a file or an exported plan may
// repeat an odd value the module already holds.
void RefuseInsaneEdits(const ParamEdits& edits, bool anyBaud, const std::string& where,
                       const TModuleParams* current = nullptr);

// A local subnet of this machine (loopback left out), for the warnings below.
struct LocalSubnet {
    std::uint32_t address = 0;
    int prefixBits = 0;
};
// The subnets of the machine's IPv4 addresses that are up.
std::vector<LocalSubnet> LocalSubnets();

// What `want` (the module's block with the edits applied) does with the addresses the edits
// touch: `error` (refused: the module IP is the network or broadcast address of its own
// subnet) or warnings (a gateway outside the module's subnet, a module IP outside every
// subnet of `local`).
struct AddressCheck {
    std::string error;
    std::vector<std::string> warnings;
};
AddressCheck CheckAddresses(const ParamEdits& edits, const TModuleParams& want,
                            const std::vector<LocalSubnet>& local);

// "module_ip: 10.71.1.5 -> 10.71.1.9" for every field that differs.
std::vector<std::string> DescribeChanges(const TModuleParams& from, const TModuleParams& to);

}  // namespace brenik
