#include "cli/args.h"
#include "cli/commands.h"

namespace brenik::cli {

int CmdSearch(const Words&) { throw CommandError("not available yet"); }
int CmdSet(const Words&) { throw CommandError("not available yet"); }
int CmdReset(const Words&) { throw CommandError("not available yet"); }
int CmdRead(const Words&) { throw CommandError("not available yet"); }

}  // namespace brenik::cli
