// The usage text of brenik-setup on Linux.
#include "window/start_sequence.h"

namespace brenik {

const char* const kSetupUsage =
    "Usage: brenik-setup [--files-folder DIR] [--exit-when-shown] [Qt options]\n"
    "  or:  brenik-setup --help | --version\n"
    "Configures Brenik-Tavrix serial-to-Ethernet modules over the LAN or a serial port.\n"
    "One copy runs per user and files folder; starting it again brings the running window to\n"
    "the front.\n"
    "The language file QeltLang.txt, the settings QeltCfg.ini and an optional About.jpg live\n"
    "beside the program; in ~/.config/brenik-tavrix-setup/ (under $XDG_CONFIG_HOME when that\n"
    "is set) when the program lies under a system folder such as /usr or /opt, or when its\n"
    "folder is not writable.\n"
    "  --files-folder DIR  keep those files in DIR instead (created when missing), e.g. for a\n"
    "                      demonstration that must not touch the user's settings\n"
    "  --exit-when-shown   print \"shown\" once the window has been painted, then close it\n"
    "                      (start-up measurements)\n";

// A terminal shows the usage error of a word the program does not know.
const UnknownWords kSetupUnknownWords = UnknownWords::Refused;

}  // namespace brenik
