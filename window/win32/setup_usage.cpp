// The usage text of brenik-setup.exe on Windows.
#include "window/start_sequence.h"

namespace brenik {

const char* const kSetupUsage =
    "Usage: brenik-setup [--files-folder DIR] [--exit-when-shown]\n"
    "  or:  brenik-setup --help | --version\n"
    "Configures Brenik-Tavrix serial-to-Ethernet modules over the LAN or a serial port.\n"
    "One copy runs at a time; starting it again brings the running window to the front.\n"
    "The language file QeltLang.txt, the settings QeltCfg.ini and an optional About.jpg live\n"
    "beside the program; in %APPDATA%\\Brenik-Tavrix-Setup\\ when the program lies under\n"
    "Program Files or the Windows folder.\n"
    "  --files-folder DIR  keep those files in DIR instead (created when missing), e.g. for a\n"
    "                      demonstration that must not touch the user's settings\n"
    "  --exit-when-shown   print \"shown\" once the window has been shown and is idle, then close\n"
    "                      it (start-up measurements)\n"
    "Other words, such as a file dropped on the program, are not used: the operation log names\n"
    "them.\n";

// Explorer passes the file dropped on the program, or opened with it: the window starts.
const UnknownWords kSetupUnknownWords = UnknownWords::Ignored;

}  // namespace brenik
