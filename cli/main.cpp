// brenikctl: the command-line companion of Brenik-Tavrix-Setup.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/program_io.h"
#include "core/args.h"
#include "core/program_main.h"

namespace brenik::cli {

// Only words before "--" count, so an operand after it that spells --help is not read as a request
// for help.
bool WantsHelp(const Words& words) {
    for (const auto& w : words) {
        if (w == "--") return false;
        if (w == "--help" || w == "-h") return true;
    }
    return false;
}

namespace {

// The order here is the order the usage text lists the commands in.
const ProgramCommand kCommands[] = {
    {"search", CmdSearch, "find modules on every local network"},
    {"read", CmdRead, "show the parameters of one module found by search"},
    {"set", CmdSet, "write parameters into one module over the LAN"},
    {"reset", CmdReset, "write the factory defaults into one module over the LAN"},
    {"apply", CmdApply, "carry out a plan of changes (CSV or JSON): one search, then the sets"},
    {"serial", CmdSerial, "list ports, read and set a module over a serial port"},
    {"frame", CmdFrame, "print a set frame as hex text"},
    {"decode", CmdDecode, "decode a frame given as hex text"},
    {"lang-file", CmdLangFile, "write a fresh language file from the built-in texts"},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: brenikctl COMMAND [OPTIONS]\n"
                 "Configures Brenik-Tavrix serial-to-Ethernet modules.\n\nCommands:\n");
    // Names are padded to ten columns, so a longer command name would push its summary out of
    // line.
    for (const auto& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    // Keep these exit codes in step with what the commands return; 130 comes from ending as killed
    // by SIGINT.
    std::fprintf(out,
                 "\n'brenikctl COMMAND --help' describes a command.\n"
                 "Exit codes: 0 done, 1 failed (reason on stderr), 2 usage error, 3 search found\n"
                 "no module, 4 sent but not confirmed (set, reset or apply with --no-verify),\n"
                 "130 interrupted.\n");
}

}  // namespace
}  // namespace brenik::cli

int main(int argc, char** argv) {
    using namespace brenik;
    // Made before anything prints and kept until main returns.
    cli::StandardStreams streams;
    // Installed before any command runs, so a Ctrl-C during a search prints its note and ends with
    // status 130.
    cli::HandleInterrupts();
    Program program{"brenikctl", BRENIK_VERSION, cli::PrintUsage, cli::kCommands};
    program.answersOptionList = true;
    // CommandWords drops argv[0], so the words start with the command name.
    return RunProgram(program, cli::CommandWords(argc, argv));
}
