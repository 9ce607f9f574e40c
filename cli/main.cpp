// brenikctl: the command-line companion of Brenik-Tavrix-Setup.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/program_io.h"
#include "core/args.h"

namespace brenik::cli {

bool WantsHelp(const Words& words) {
    for (const auto& w : words) {
        if (w == "--") return false;
        if (w == "--help" || w == "-h") return true;
    }
    return false;
}

namespace {

struct Command {
    const char* name;
    int (*run)(const Words&);
    const char* summary;
};

const Command kCommands[] = {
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
    for (const auto& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n'brenikctl COMMAND --help' describes a command.\n"
                 "Exit codes: 0 done, 1 failed (reason on stderr), 2 usage error, 3 search found\n"
                 "no module, 4 sent but not confirmed (set, reset or apply with --no-verify),\n"
                 "130 interrupted.\n");
}

}  // namespace
}  // namespace brenik::cli

namespace {

int Run(const brenik::cli::Words& words) {
    using namespace brenik;
    using namespace brenik::cli;
    if (words.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const std::string& first = words.front();
    if (first == "--help" || first == "-h" || first == "help") {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (first == "--version") {
        std::printf("brenikctl %s\n", BRENIK_VERSION);
        return kExitOk;
    }
    // The options, one a line, for the shell completion: here those of brenikctl itself,
    // below those of a command (every command takes --help as well).
    if (first == kListOptionsWord) {
        std::printf("--help\n--version\n");
        return kExitOk;
    }
    for (const auto& c : kCommands) {
        if (first != c.name) continue;
        Words rest(words.begin() + 1, words.end());
        try {
            return c.run(rest);
        } catch (const OptionListWanted& e) {
            std::printf("--help\n");
            for (const auto& o : e.options) std::printf("--%s\n", o.name.c_str());
            return kExitOk;
        } catch (const UsageError& e) {
            std::fprintf(stderr, "brenikctl %s: %s\n(see 'brenikctl %s --help')\n", c.name,
                         e.what(), c.name);
            return kExitUsage;
        } catch (const CommandError& e) {
            std::fprintf(stderr, "brenikctl %s: %s\n", c.name, e.what());
            return kExitFailed;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "brenikctl %s: %s\n", c.name, e.what());
            return kExitFailed;
        }
    }
    std::fprintf(stderr, "brenikctl: unknown command '%s'\n", first.c_str());
    PrintUsage(stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    brenik::cli::StandardStreams streams;
    return Run(brenik::cli::CommandWords(argc, argv));
}
