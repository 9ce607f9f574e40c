// The start sequence without a toolkit: options, the files folder, the guard's verdict and the
// request to quit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/files_folder.h"
#include "core/paths.h"
#include "tests/support/temp_dir.h"
#include "window/start_sequence.h"
#include "window/version.h"

using namespace brenik;
using namespace brenik::test;

namespace {

// The system's own form of an absolute folder written as on Linux: the same text there; on
// Windows with the current drive and backslashes ("/tmp/y" is "C:\tmp\y").
std::string SystemForm(const std::string& folder) {
    // An empty folder stays empty, so rows that give no folder compare against "" and not against
    // a path made by absolute().
    if (folder.empty()) return folder;
    // Going through u8string makes a name such as "/tmp/模块" be read as UTF-8 rather than in the
    // narrow code page. absolute() does not tidy "..", so each expected folder is written already
    // tidied.
    const auto p = std::filesystem::absolute(
        std::filesystem::path(std::u8string(folder.begin(), folder.end())));
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

}  // namespace

TEST(StartSequence, Options) {
    // Expected folders are tidied: "/tmp/x/../y/" gives "/tmp/y", "/a//b" gives "/a/b", and the
    // trailing slash is dropped except on "/". Every refused row must also carry "Usage:".
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        bool exitWhenShown;
        std::string folder;
        std::string errorPart;
    } rows[] = {
        {"none", {}, true, false, "", ""},
        {"folder as two words", {"--files-folder", "/tmp/x/../y/"}, true, false, "/tmp/y", ""},
        {"folder with =", {"--exit-when-shown", "--files-folder=/a//b"}, true, true, "/a/b", ""},
        {"folder named in Chinese", {"--files-folder", "/tmp/模块/"}, true, false, "/tmp/模块", ""},
        {"root folder", {"--files-folder", "/"}, true, false, "/", ""},
        {"folder missing", {"--files-folder"}, false, false, "", "needs a folder"},
        {"folder empty", {"--files-folder="}, false, false, "", "needs a folder"},
        {"folder twice",
         {"--files-folder", "/a", "--files-folder=/b"},
         false,
         false,
         "",
         "given twice"},
        {"unknown", {"--frobnicate"}, false, false, "", "unknown option '--frobnicate'"},
        {"a dropped file", {"C:\\plan.csv"}, false, false, "", "unknown option 'C:\\plan.csv'"},
    };
    for (const Row& r : rows) {
        // In Refused mode every word that is not an option fails the parse, including a dropped
        // file path.
        const StartOptionsResult got = ParseStartOptions(r.args, UnknownWords::Refused);
        EXPECT_EQ(got.ok, r.ok) << r.name;
        EXPECT_EQ(got.options.exitWhenShown, r.exitWhenShown) << r.name;
        EXPECT_EQ(got.options.filesFolder, SystemForm(r.folder)) << r.name;
        if (!r.ok) {
            EXPECT_NE(got.error.find(r.errorPart), std::string::npos) << r.name << got.error;
            EXPECT_NE(got.error.find("Usage:"), std::string::npos) << r.name;
        }
    }
    // The scan covers all words, so "--version" is found after the unknown "-platform offscreen",
    // and "--files-folder" is not an early option.
    EXPECT_EQ(FindEarlyOption({"-platform", "offscreen", "--version"}), EarlyOption::Version);
    EXPECT_EQ(FindEarlyOption({"-h"}), EarlyOption::Help);
    EXPECT_EQ(FindEarlyOption({"--files-folder", "x"}), EarlyOption::None);
}

// Where a start has no terminal to show a usage error, words it does not know are set aside and
// named in one line; the rest of the command line still counts, and a known option used wrongly
// is still an error.
TEST(StartSequence, UnknownWordsIgnored) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        std::string folder;
        std::vector<std::string> ignored;
    } rows[] = {
        {"a dropped file",
         {"C:\\users\\Public\\plan.csv"},
         true,
         "",
         {"C:\\users\\Public\\plan.csv"}},
        {"around known options",
         {"a b.csv", "--files-folder", "/tmp/y", "--frobnicate"},
         true,
         "/tmp/y",
         {"a b.csv", "--frobnicate"}},
        {"a known option used wrongly", {"x.csv", "--files-folder"}, false, "", {}},
    };
    for (const Row& r : rows) {
        // In Ignored mode unknown words are collected in their order and known options still
        // apply. A known option that lacks its value still fails, so ignored is checked only when
        // ok is true.
        const StartOptionsResult got = ParseStartOptions(r.args, UnknownWords::Ignored);
        EXPECT_EQ(got.ok, r.ok) << r.name;
        if (!r.ok) continue;
        EXPECT_EQ(got.options.filesFolder, SystemForm(r.folder)) << r.name;
        EXPECT_EQ(got.options.ignored, r.ignored) << r.name;
    }
    // With no words there is no line at all; otherwise each word is quoted and the words are
    // separated by spaces.
    EXPECT_EQ(IgnoredWordsLine({}), "");
    EXPECT_EQ(IgnoredWordsLine({"C:\\users\\Public\\plan.csv", "-x"}),
              "Not used from the command line: \"C:\\users\\Public\\plan.csv\" \"-x\"");
}

TEST(StartSequence, FilesFolderIsCreatedOrRefused) {
    TempDir dir;
    // Missing parents are created and success is "". FilesFolder then returns the folder with a
    // trailing separator.
    EXPECT_EQ(UseFilesFolder(dir / "new/deeper"), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new/deeper"));
    EXPECT_EQ(FilesFolder(), dir / "new/deeper/");
    EXPECT_EQ(UseFilesFolder(dir / "文件"), "");
    EXPECT_TRUE(IsFolder(dir / "文件"));
    WriteFile(dir / "file", "x");
    // A path that exists as a file is refused, not replaced.
    EXPECT_NE(UseFilesFolder(dir / "file").find("is not a folder"), std::string::npos);
    // The files folder is program-wide state, so it is reset here before TempDir removes the
    // folder it names.
    SetFilesFolder("");
}

TEST(StartSequence, GuardVerdicts) {
    // A guard that cannot be set up leaves the program running, with one line on stderr.
    const GuardVerdict unguarded = JudgeGuard(false, false, true, "no runtime folder");
    EXPECT_TRUE(unguarded.run);
    EXPECT_NE(unguarded.stderrLine.find("no runtime folder"), std::string::npos);
    const GuardVerdict first = JudgeGuard(false, false, false, "");
    EXPECT_TRUE(first.run);
    EXPECT_EQ(first.stderrLine, "");
    // With the first two flags true, the start does not run, ends with status 0 and says the other
    // copy was brought to the front.
    const GuardVerdict second = JudgeGuard(true, true, false, "");
    EXPECT_FALSE(second.run);
    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_NE(second.stderrLine.find("brought to the front"), std::string::npos);
}

TEST(StartSequence, QuitRequestsAreQueuedOnlyOnceTheCopyRuns) {
    // The order matters: before QueueTerminationRequests a quit request is refused and not
    // recorded. After it, the request is kept until ClearQuitRequest, and queueing stays on for
    // the rest of the process.
    EXPECT_FALSE(RequestQuit());  // before: the program ends at once
    EXPECT_FALSE(QuitRequested());
    QueueTerminationRequests();
    EXPECT_TRUE(RequestQuit());
    EXPECT_TRUE(QuitRequested());
    ClearQuitRequest();
    EXPECT_FALSE(QuitRequested());
}

TEST(StartSequence, OptionsThatEndTheStartSayWhyWithTheirStatus) {
    // Captures whatever a step writes by giving it a temporary file, rewinding it and reading it
    // back, then returns the step's own status.
    const auto run = [](const std::function<int(std::FILE*)>& step, std::string& said) {
        std::FILE* f = std::tmpfile();
        const int status = step(f);
        std::rewind(f);
        said.clear();
        for (int c; (c = std::fgetc(f)) != EOF;) said += static_cast<char>(c);
        std::fclose(f);
        return status;
    };
    std::string said;
    // An early option writes its text and returns 0. EarlyOptionText gives the same version text
    // that AnswerEarlyOption wrote.
    EXPECT_EQ(run([](std::FILE* f) { return AnswerEarlyOption({"--version"}, f); }, said), 0);
    EXPECT_EQ(said, "brenik-setup " + GetVersionText() + "\n");
    EXPECT_EQ(said, EarlyOptionText(EarlyOption::Version));
    EXPECT_EQ(run([](std::FILE* f) { return AnswerEarlyOption({"--help"}, f); }, said), 0);
    EXPECT_EQ(said, kSetupUsage);
    EXPECT_EQ(run(
                  [](std::FILE* f) {
                      return AnswerEarlyOption({"--files-folder", "x"}, f);
                  },
                  said),
              -1);
    // -1 means there is nothing to answer early and the start goes on, with nothing written.
    EXPECT_EQ(said, "");
    const auto apply = [&](std::vector<std::string> args) {
        return run(
            [&](std::FILE* f) {
                return ApplyStartOptions(ParseStartOptions(args, UnknownWords::Refused), f);
            },
            said);
    };
    // Statuses seen here: 2 for a command line that cannot be parsed, 1 for a files folder that
    // cannot be used, and -1 for options that let the start continue.
    EXPECT_EQ(apply({"--bogus"}), 2);
    EXPECT_NE(said.find("unknown option"), std::string::npos);
    const auto dir = std::filesystem::temp_directory_path() / "brenik-start-options";
    // Clearing first makes the folder's contents the same whatever an earlier run left there.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "file") << "x"; }
    EXPECT_EQ(apply({"--files-folder", (dir / "file").string()}), 1);
    EXPECT_NE(said.find("is not a folder"), std::string::npos);
    EXPECT_EQ(apply({"--exit-when-shown"}), -1);
    EXPECT_EQ(said, "");
    std::filesystem::remove_all(dir);
}
