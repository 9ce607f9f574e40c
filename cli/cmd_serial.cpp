#include "cli/args.h"
#include "cli/commands.h"

namespace brenik::cli {

int CmdSerial(const Words&) { throw CommandError("not available yet"); }

}  // namespace brenik::cli
