/*
 * Supplies the Windows wording for the help's platform-specific passages: port naming, example
 * commands, where the language file goes, and what most likely holds a busy resource.
 */
#include "cli/help_text.h"

namespace brenik::cli {

const PlatformHelp& HelpOfThisSystem() {
    // Built once, on the first call. The doubled backslashes are C++ escapes, so the help shows
    // \\.\COM3.
    static const PlatformHelp help{
        "  --port NAME|PATH  a name from 'serial list' (COM3 = \\\\.\\COM3) or a device path\n",
        "A port that another program holds cannot be opened.\n",
        "  brenikctl serial list\n"
        "  brenikctl serial read --port COM3 --json > module.json\n"
        "  brenikctl serial set --port \\\\.\\COM12 --baud-rate 9600 --parity even\n\n",
        "file is written as PATH\\QeltLang.txt; a PATH ending in '\\' or '/' is a folder, made "
        "when\n"
        "missing.\n",
        "  brenikctl lang-file QeltLang.txt\n"
        "  brenikctl lang-file --force %APPDATA%\\Brenik-Tavrix-Setup\\\n",
        "most likely an open Brenik-Tavrix-Setup window or another brenikctl",
    };
    return help;
}

}  // namespace brenik::cli
