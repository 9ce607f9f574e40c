// The common start of the command-line programs: which command runs with which words, and the
// exit code of each way it ends.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/args.h"
#include "core/program_main.h"

namespace brenik {
namespace {

// Cleared before each row, so an empty value proves that neither a command nor the usage text ran.
std::string ran;  // "name:word,word" of the last command run

// Appends each word with a trailing comma, so no words gives "a:". The first word picks an
// exception to test each exit path of RunProgram; otherwise it returns 7, marking a command that
// ran to its end.
int Record(const char* name, const std::vector<std::string>& words) {
    ran = name;
    ran += ':';
    for (const auto& w : words) ran += w + ",";
    if (!words.empty() && words.front() == "bad") throw UsageError("bad");
    if (!words.empty() && words.front() == "fail") throw std::runtime_error("failed");
    if (!words.empty() && words.front() == "list") throw OptionListWanted({{"x", true}});
    return 7;
}
int A(const std::vector<std::string>& w) {
    return Record("a", w);
}
int B(const std::vector<std::string>& w) {
    return Record("b", w);
}

const ProgramCommand kCommands[] = {{"a", A, "first"}, {"b", B, "second"}};
// Prints nothing and only records that the usage text was asked for.
void Usage(std::FILE*) {
    ran = "usage";
}

TEST(RunProgram, CommandsHelpVersionAndExitCodes) {
    Program plain{"prog", "1.0", Usage, kCommands};
    // Only plain answers an OptionListWanted with kExitOk; the same exception from implied gives
    // kExitUsage.
    plain.answersOptionList = true;
    // Words that name no command go to "a" with all words, "help" included. With no words, "a"
    // runs instead of the usage error.
    Program implied{"prog", "1.0", Usage, kCommands, &kCommands[0], true, false};
    struct Row {
        const char* name;
        const Program& program;
        std::vector<std::string> words;
        int code;
        std::string ran;
    } rows[] = {
        {"no words: usage error", plain, {}, kExitUsage, "usage"},
        {"no words with an implied command", implied, {}, 7, "a:"},
        {"--help", plain, {"--help"}, kExitOk, "usage"},
        {"help word", plain, {"help"}, kExitOk, "usage"},
        {"help word goes to the implied command", implied, {"help"}, 7, "a:help,"},
        {"--version", plain, {"--version"}, kExitOk, ""},
        {"--version after a command goes to it", plain, {"b", "--version"}, 7, "b:--version,"},
        {"--version after a command", implied, {"b", "--version"}, kExitOk, ""},
        {"named command gets the rest", plain, {"b", "x", "y"}, 7, "b:x,y,"},
        {"implied command gets every word", implied, {"x", "y"}, 7, "a:x,y,"},
        {"implied command named", implied, {"a", "x"}, 7, "a:x,"},
        {"unknown command", plain, {"c"}, kExitUsage, "usage"},
        {"usage error of a command", plain, {"a", "bad"}, kExitUsage, "a:bad,"},
        {"failure of a command", plain, {"a", "fail"}, kExitFailed, "a:fail,"},
        {"option list answered", plain, {"a", "list"}, kExitOk, "a:list,"},
        {"option list not answered", implied, {"a", "list"}, kExitUsage, "a:list,"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ran.clear();
        EXPECT_EQ(RunProgram(row.program, row.words), row.code);
        EXPECT_EQ(ran, row.ran);
    }
}

}  // namespace
}  // namespace brenik
