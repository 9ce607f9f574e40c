/*
 * Supplies the Linux wording of the help and error texts that differ between platforms, as one
 * PlatformHelp built on first use and kept for the rest of the program.
 */
#include "cli/help_text.h"

namespace brenik::cli {

const PlatformHelp& HelpOfThisSystem() {
    // The strings fill PlatformHelp's fields in declaration order, so a new field needs its string
    // at the same place here.
    static const PlatformHelp help{
        "  --port NAME|PATH  a name from 'serial list' (ttyUSB0 = /dev/ttyUSB0) or a device path\n",
        "Opening a serial port needs membership of the 'dialout' group.\n",
        "  brenikctl serial list\n"
        "  brenikctl serial read --port ttyUSB0 --json > module.json\n"
        "  brenikctl serial set --port /dev/ttyUSB0 --baud-rate 9600 --parity even\n\n",
        "file is written as PATH/QeltLang.txt; a PATH ending in '/' is a folder, made when "
        "missing.\n",
        "  brenikctl lang-file /tmp/QeltLang.txt\n"
        "  brenikctl lang-file --force ~/.config/brenik-tavrix-setup/\n",
        "most likely a running copy of the window (brenik-setup), of brenikctl or a simulator "
        "(brenik-sim) in this network namespace",
    };
    return help;
}

}  // namespace brenik::cli
