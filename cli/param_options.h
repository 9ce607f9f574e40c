// The twenty parameter options shared by every command that writes parameters
// (frame net-set, frame com-set, set, serial set).
#pragma once

#include <string>
#include <vector>

#include "core/args.h"
#include "params/param_form.h"
#include "protocol/params.h"

namespace brenik::cli {

std::vector<OptionSpec> ParamOptionSpecs();
// Help text listing the parameter options.
std::string ParamOptionsHelp();
// Overwrites the fields of `form` that `args` names. Choice options (work mode, parity, data
// and stop bits, the on|off switches) are checked here (UsageError); texts are taken as typed.
void ApplyParamOptions(const Args& args, ParamForm& form);
// Throws CommandError naming the option whose value fails the rules.
void CheckForm(const ParamForm& form);
// True when any parameter option was given.
bool AnyParamOption(const Args& args);

}  // namespace brenik::cli

namespace brenik::cli {
// The parameters as aligned "Name: value" lines, each ending in '\n'.
std::string ParamsText(const TModuleParams& p);
}  // namespace brenik::cli
