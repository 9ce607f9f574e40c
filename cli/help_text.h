// The parts of brenikctl's help texts that differ between systems: port names, folders,
// permissions (cli/<platform>/help_text.cpp).
#pragma once

namespace brenik::cli {

struct PlatformHelp {
    const char* portOption;        // the --port line of 'serial --help'
    const char* portAccess;        // what opening a serial port needs
    const char* serialExamples;    // the examples of 'serial --help'
    const char* folderPath;        // how lang-file tells a folder PATH
    const char* langFileExamples;  // the examples of 'lang-file --help'
    const char* udpPortHolders;    // who may hold the UDP port ("most likely ...")
};

const PlatformHelp& HelpOfThisSystem();

}  // namespace brenik::cli
