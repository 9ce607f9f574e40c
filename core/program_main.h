// The common start of the command-line programs (brenikctl, brenik-sim): --help and --version,
// the table of commands, and how a command's errors end the program (usage errors exit 2,
// other failures exit 1, each with one line on standard error).
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace brenik {

struct ProgramCommand {
    const char* name;
    int (*run)(const std::vector<std::string>& words);  // the words after the command's name
    const char* summary;                                // one line for the program's usage
};

struct Program {
    const char* name;     // "brenikctl"
    const char* version;  // printed as "NAME VERSION" for --version
    void (*usage)(std::FILE* out);
    std::span<const ProgramCommand> commands;
    // The command that runs when the first word names none (brenik-sim: lan), which then gets
    // every word; without one, the first word must name a command ("help" is the usage too).
    const ProgramCommand* implied = nullptr;
    // --version also right after the command's name ("brenik-sim lan --version").
    bool versionAfterCommand = false;
    // Answers --list-options (the program's own, or a command's options, one a line).
    bool answersOptionList = false;
};

// Runs the program on its words (without the program's own name) and gives the exit code.
int RunProgram(const Program& program, const std::vector<std::string>& words);

}  // namespace brenik
