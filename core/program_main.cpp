/*
 * Dispatches a command-line program's words. The program-level answers (usage, version, option
 * list) are checked first. Then the first word picks a command, or else the implied command takes
 * every word. RunCommand turns what a command throws into a message on standard error and an exit
 * code.
 */
#include "core/program_main.h"

#include <exception>

#include "core/args.h"

namespace brenik {

namespace {

int RunCommand(const Program& p, const ProgramCommand& c, const std::vector<std::string>& rest) {
    // Catch clauses are tried in order, so the option-list and usage cases are matched before the
    // general std::exception.
    try {
        return c.run(rest);
    } catch (const OptionListWanted& e) {
        // A program that does not answer option lists reports the request like any other failure,
        // with the usage exit code.
        if (!p.answersOptionList) {
            std::fprintf(stderr, "%s %s: %s\n", p.name, c.name, e.what());
            return kExitUsage;
        }
        std::printf("--help\n");
        for (const auto& o : e.options) std::printf("--%s\n", o.name.c_str());
        return kExitOk;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s %s: %s\n(see '%s %s --help')\n", p.name, c.name, e.what(), p.name,
                     c.name);
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s %s: %s\n", p.name, c.name, e.what());
        return kExitFailed;
    }
}

}  // namespace

int RunProgram(const Program& p, const std::vector<std::string>& words) {
    if (words.empty() && p.implied == nullptr) {
        p.usage(stderr);
        return kExitUsage;
    }
    const std::string first = words.empty() ? std::string() : words.front();
    // With an implied command, "help" is not taken as usage, so it reaches a command of that name
    // or the implied command.
    if (first == "--help" || first == "-h" || (first == "help" && p.implied == nullptr)) {
        p.usage(stdout);
        return kExitOk;
    }
    const ProgramCommand* named = nullptr;
    for (const auto& c : p.commands)
        if (first == c.name) named = &c;
    const bool version = first == "--version" || (p.versionAfterCommand && named != nullptr &&
                                                  words.size() > 1 && words[1] == "--version");
    if (version) {
        std::printf("%s %s\n", p.name, p.version);
        return kExitOk;
    }
    // The options, one a line, for the shell completion: here the program's own; a command
    // answers with its own (every command takes --help as well).
    if (p.answersOptionList && first == kListOptionsWord) {
        std::printf("--help\n--version\n");
        return kExitOk;
    }
    if (named != nullptr) return RunCommand(p, *named, {words.begin() + 1, words.end()});
    if (p.implied != nullptr) return RunCommand(p, *p.implied, words);
    std::fprintf(stderr, "%s: unknown command '%s'\n", p.name, first.c_str());
    p.usage(stderr);
    return kExitUsage;
}

}  // namespace brenik
