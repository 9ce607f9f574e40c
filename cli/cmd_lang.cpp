#include "cli/args.h"
#include "cli/commands.h"

namespace brenik::cli {

int CmdLangFile(const Words&) { throw CommandError("not available yet"); }

}  // namespace brenik::cli
