// The start sequence without a toolkit: options, the files folder, the guard's verdict and the
// request to quit.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/files_folder.h"
#include "tests/support/temp_dir.h"
#include "window/start_sequence.h"

using namespace brenik;
using namespace brenik::test;

TEST(StartSequence, Options) {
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
        {"folder named in UTF-8", {"--files-folder", "/tmp/工具/"}, true, false, "/tmp/工具", ""},
        {"folder missing", {"--files-folder"}, false, false, "", "needs a folder"},
        {"folder empty", {"--files-folder="}, false, false, "", "needs a folder"},
        {"unknown", {"--frobnicate"}, false, false, "", "unknown option '--frobnicate'"},
    };
    for (const Row& r : rows) {
        const StartOptionsResult got = ParseStartOptions(r.args);
        EXPECT_EQ(got.ok, r.ok) << r.name;
        EXPECT_EQ(got.options.exitWhenShown, r.exitWhenShown) << r.name;
        EXPECT_EQ(got.options.filesFolder, r.folder) << r.name;
        if (!r.ok) {
            EXPECT_NE(got.error.find(r.errorPart), std::string::npos) << r.name << got.error;
            EXPECT_NE(got.error.find("Usage:"), std::string::npos) << r.name;
        }
    }
    EXPECT_EQ(FindEarlyOption({"-platform", "offscreen", "--version"}), EarlyOption::Version);
    EXPECT_EQ(FindEarlyOption({"-h"}), EarlyOption::Help);
    EXPECT_EQ(FindEarlyOption({"--files-folder", "x"}), EarlyOption::None);
}

TEST(StartSequence, FilesFolderIsCreatedOrRefused) {
    TempDir dir;
    EXPECT_EQ(UseFilesFolder(dir / "new/deeper"), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new/deeper"));
    EXPECT_EQ(FilesFolder(), dir / "new/deeper/");
    WriteFile(dir / "file", "x");
    EXPECT_NE(UseFilesFolder(dir / "file").find("is not a folder"), std::string::npos);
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
    const GuardVerdict second = JudgeGuard(true, true, false, "");
    EXPECT_FALSE(second.run);
    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_NE(second.stderrLine.find("brought to the front"), std::string::npos);
}

TEST(StartSequence, QuitRequestsAreQueuedOnlyOnceTheCopyRuns) {
    EXPECT_FALSE(RequestQuit());  // before: the program ends at once
    EXPECT_FALSE(QuitRequested());
    QueueTerminationRequests();
    EXPECT_TRUE(RequestQuit());
    EXPECT_TRUE(QuitRequested());
    ClearQuitRequest();
    EXPECT_FALSE(QuitRequested());
}
