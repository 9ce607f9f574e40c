// One running copy: the guard object in this process, and the real program started twice
// (one after the other, and at the same moment), with a socket left by a crashed copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "core/instance_guard.h"
#include "core/linux/guard_socket.h"
#include "ui/run_once.h"
#include "ui_test_support.h"
#include "window/display_check.h"

extern char** environ;

using namespace brenik;
using namespace brenik::ui;
using namespace brenik::test;

namespace {

// Leaves a socket file behind without anyone listening on it, as a killed copy would.
void MakeStaleSocket(const QString& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    std::strncpy(a.sun_path, p.constData(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(p.toStdString()));
}

void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

TEST(RunOnce, FirstRegistersLaterStartsRaiseIt) {
    TempFolder folder;
    TRunOnce first(QString::fromStdString(folder.path()));
    EXPECT_FALSE(first.AlreadyRunning());
    EXPECT_TRUE(first.Listening());
    EXPECT_TRUE(
        first.SocketPath().contains(QStringLiteral("{C2788084-01D4-4742-82A1-5756432E5EBE}")));
    EXPECT_EQ(QFileInfo(first.SocketPath()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
    int raised = 0;
    first.SetRaiseHandler([&] { ++raised; });

    // The second copy runs on its own thread while this one serves its event loop.
    for (int round = 1; round <= 2; ++round) {
        std::atomic<int> result{-1};
        std::atomic<bool> answered{false};
        std::thread second([&] {
            TRunOnce other(QString::fromStdString(folder.path()));
            result = other.AlreadyRunning(3000) ? 1 : 0;
            answered = other.RunningCopyAnswered();
        });
        QElapsedTimer t;
        t.start();
        while (result.load() < 0 && t.elapsed() < 5000) Spin(5);
        second.join();
        EXPECT_EQ(result.load(), 1);
        EXPECT_TRUE(answered.load());
        EXPECT_EQ(raised, round);
    }
}

TEST(RunOnce, StaleSocketDoesNotBlockAndEndedCopyFreesTheName) {
    TempFolder folder;
    const QString dir = QString::fromStdString(folder.path());
    QString path;
    {
        TRunOnce probe(dir);
        path = probe.SocketPath();
    }
    MakeStaleSocket(path);
    {
        TRunOnce first(dir);
        EXPECT_FALSE(first.AlreadyRunning());
        EXPECT_TRUE(first.Listening());
    }
    // After the registered copy ended, the next one registers again.
    TRunOnce next(dir);
    EXPECT_FALSE(next.AlreadyRunning());
    EXPECT_TRUE(next.Listening());
}

TEST(RunOnce, UnusableFolderRunsUnguarded) {
    TRunOnce guard(QStringLiteral("/nonexistent/brenik/folder"));
    EXPECT_FALSE(guard.AlreadyRunning());
    EXPECT_FALSE(guard.Listening());
    // Unguarded is not silent: the program says the reason on standard error and runs.
    EXPECT_TRUE(guard.Failed());
    EXPECT_FALSE(guard.ErrorText().isEmpty());
}

// The real program, started from a private folder with private runtime and home folders.
class ProgramGuardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PrivateNetwork()) {
            GTEST_SKIP() << "needs a private network namespace (run as root): the program "
                            "binds UDP port 1500 on every local address";
        }
        const char* binDir = std::getenv("BRENIK_BIN_DIR");
        ASSERT_NE(binDir, nullptr) << "BRENIK_BIN_DIR is not set";
        const std::string src = std::string(binDir) + "/app/brenik-setup";
        ASSERT_TRUE(std::filesystem::exists(src)) << src;
        for (const char* d : {"bin", "run", "tmp", "home"}) {
            std::filesystem::create_directories(root.Slash() + d);
        }
        ::chmod((root.Slash() + "run").c_str(), 0700);
        program = root.Slash() + "bin/brenik-setup";
        std::filesystem::copy_file(src, program);
        socketPath = GuardSocketFor(root.Slash() + "bin");
    }
    // The guard's socket for copies whose files folder is `filesFolder`.
    std::string GuardSocketFor(const std::string& filesFolder) const {
        return root.Slash() + "run/" + GuardSocketName(filesFolder);
    }
    void TearDown() override {
        for (pid_t pid : pids) {
            if (pid > 0 && ::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    pid_t Start(const std::string& stderrFile) { return Start(stderrFile, {program}); }

    pid_t Start(const std::string& stderrFile, std::vector<std::string> args) {
        std::vector<std::string> env = {
            runtimeFolder ? "XDG_RUNTIME_DIR=" + root.Slash() + "run" : "BRENIK_TEST=1",
            "TMPDIR=" + root.Slash() + "tmp",
            "HOME=" + (home.empty() ? root.Slash() + "home" : home),
            "XDG_CONFIG_HOME=" + root.Slash() + "home/.config",
            "LANG=C.UTF-8",
            std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"),
        };
        env.insert(env.end(), display.begin(), display.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int rc =
            posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        pids.push_back(pid);
        return pid;
    }

    // The exit status, or -1 while it still runs after `ms`.
    static int WaitExit(pid_t pid, int ms) {
        for (int waited = 0; waited <= ms; waited += 10) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    bool WaitListening(int ms) {
        for (int waited = 0; waited <= ms; waited += 20) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
            const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Starts `script` by a shell in a mount namespace of its own, its standard error in `err`,
    // and waits until the guard of `guardFolder` listens. The copy, or -1 when it ended first:
    // `refused` then says whether it ended with a status (the mount was refused here) or never
    // listened.
    pid_t StartMounted(const std::string& script, const std::string& err,
                       const std::string& guardFolder, bool& refused) {
        const pid_t pid = Start(err, {"/usr/bin/unshare", "--mount", "/bin/sh", "-c", script});
        socketPath = GuardSocketFor(guardFolder);
        if (WaitListening(15000)) return pid;
        refused = WaitExit(pid, 1000) > 0;
        return -1;
    }

    // A later copy started with `args` raises the running one and ends, saying so.
    void ExpectRaisesTheRunningCopy(const std::string& err, std::vector<std::string> args) {
        const pid_t later = Start(err, std::move(args));
        EXPECT_EQ(WaitExit(later, 15000), 0);
        EXPECT_NE(ReadAll(err).find("brought to the front"), std::string::npos) << ReadAll(err);
    }

    // Waits up to 5 s for `file`.
    static bool WaitFile(const std::string& file) {
        for (int waited = 0; waited < 5000 && !std::filesystem::exists(file); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::filesystem::exists(file);
    }

    static std::string ReadAll(const std::string& path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    TempFolder root;
    bool runtimeFolder = true;  // XDG_RUNTIME_DIR set
    std::string home;           // HOME when not root/home
    std::vector<std::string> display = {"QT_QPA_PLATFORM=offscreen"};
    std::string program;
    std::string socketPath;
    std::vector<pid_t> pids;
};

TEST_F(ProgramGuardTest, SecondStartRaisesTheFirstAndEnds) {
    const pid_t first = Start(root.Slash() + "first.err");
    ASSERT_TRUE(WaitListening(15000)) << ReadAll(root.Slash() + "first.err");
    ExpectRaisesTheRunningCopy(root.Slash() + "second.err", {program});
    EXPECT_EQ(WaitExit(first, 0), -1) << "the first copy must still run";
    // Ending the first copy the way a session does closes its window and saves.
    ::kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first, 15000), 0);
    EXPECT_TRUE(std::filesystem::exists(root.Slash() + "bin/QeltCfg.ini"));
    EXPECT_TRUE(std::filesystem::exists(root.Slash() + "bin/QeltLang.txt"));
}

// Without XDG_RUNTIME_DIR (su, some remote sessions) the guard lives in a private folder of the
// home; where another user took even that, the window still starts, saying so in one line.
TEST_F(ProgramGuardTest, WithoutARuntimeFolderNoOtherUserCanStopTheStart) {
    runtimeFolder = false;
    // A short home: a Unix socket's path holds at most 107 bytes.
    char tmpl[] = "/tmp/bh-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    home = tmpl;
    ::chmod(home.c_str(), 0755);
    struct RemoveHome {
        std::string path;
        ~RemoveHome() { std::filesystem::remove_all(path); }
    } removeHome{home};
    // Another user's folder at the name the guard used to take in the temporary folder.
    const std::string planted = root.Slash() + "tmp/brenik-setup-" + std::to_string(::geteuid());
    std::filesystem::create_directory(planted);
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    socketPath = home + "/.cache/brenik-setup/" + GuardSocketName(root.Slash() + "bin");
    const pid_t first = Start(root.Slash() + "first.err");
    ASSERT_TRUE(WaitListening(15000)) << ReadAll(root.Slash() + "first.err");
    ::kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first, 15000), 0);

    // The private folder in the home taken by another user: no guard, one line, a window.
    const std::string taken = home + "/.cache/brenik-setup";
    std::filesystem::remove_all(taken);
    std::filesystem::create_directory(taken);
    ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
    std::filesystem::remove(root.Slash() + "bin/QeltLang.txt");
    const pid_t next = Start(root.Slash() + "next.err");
    for (int waited = 0;
         waited < 15000 && !std::filesystem::exists(root.Slash() + "bin/QeltLang.txt");
         waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(WaitExit(next, 500), -1) << ReadAll(root.Slash() + "next.err");
    const std::string err = ReadAll(root.Slash() + "next.err");
    EXPECT_NE(err.find("running without that check"), std::string::npos) << err;
    EXPECT_NE(err.find(taken), std::string::npos) << err;
    ::kill(next, SIGTERM);
    EXPECT_EQ(WaitExit(next, 15000), 0);
}

// Five copies started at the same moment, ten times: one window runs, the others end having
// brought it forward, and none of them writes its defaults over the settings the running copy
// read (it saves them again when it closes).
TEST_F(ProgramGuardTest, CopiesStartedTogetherLeaveExactlyOne) {
    const std::string settings = root.Slash() + "bin/QeltCfg.ini";
    {
        std::ofstream f(settings);
        f << "[Param]\nModuleIP=10.9.9.9\n";
    }
    constexpr int kCopies = 5;
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<pid_t> copies;
        for (int i = 0; i < kCopies; ++i)
            copies.push_back(Start(root.Slash() + "c" + std::to_string(i) + ".err"));
        std::vector<int> status(kCopies, -1);
        int ended = 0;
        for (int waited = 0; waited < 30000 && ended < kCopies - 1; waited += 50) {
            ended = 0;
            for (int i = 0; i < kCopies; ++i) {
                if (status[i] < 0) status[i] = WaitExit(copies[i], 0);
                ended += status[i] >= 0 ? 1 : 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(ended, kCopies - 1) << "copies still running: " << kCopies - ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        pid_t survivor = -1;
        for (int i = 0; i < kCopies; ++i) {
            if (status[i] < 0) {
                status[i] = WaitExit(copies[i], 0);
                if (status[i] < 0) survivor = copies[i];
            }
            if (status[i] >= 0) {
                EXPECT_EQ(status[i], 0);
                const std::string err = ReadAll(root.Slash() + "c" + std::to_string(i) + ".err");
                EXPECT_NE(err.find("brought to the front"), std::string::npos) << err;
            }
        }
        ASSERT_NE(survivor, -1) << "no copy kept running";
        ::kill(survivor, SIGTERM);
        EXPECT_EQ(WaitExit(survivor, 15000), 0);
        EXPECT_NE(ReadAll(settings).find("ModuleIP=10.9.9.9"), std::string::npos)
            << ReadAll(settings);
    }
}

TEST_F(ProgramGuardTest, SocketLeftByACrashedCopyDoesNotBlock) {
    MakeStaleSocket(QString::fromStdString(socketPath));
    const pid_t first = Start(root.Slash() + "first.err");
    ASSERT_TRUE(WaitListening(15000)) << ReadAll(root.Slash() + "first.err");
    EXPECT_EQ(WaitExit(first, 0), -1);
    // A copy killed outright leaves its socket; the next start is not blocked by it.
    ::kill(first, SIGKILL);
    WaitExit(first, 5000);
    const pid_t next = Start(root.Slash() + "next.err");
    ASSERT_TRUE(WaitListening(15000)) << ReadAll(root.Slash() + "next.err");
    EXPECT_EQ(WaitExit(next, 0), -1);
    ::kill(next, SIGTERM);
    EXPECT_EQ(WaitExit(next, 15000), 0);
}

// A program folder the program cannot write to (read-only, for root too, in a mount namespace
// of its own), or one of a system installation (the program's folder mounted on
// /usr/local/bin), even as root: the files go to the user's configuration folder.
TEST_F(ProgramGuardTest, ProgramFolderThatIsNoPlaceForFilesKeepsThemInTheUserConfigFolder) {
    const std::string bin = root.Slash() + "bin";
    struct Row {
        const char* name;
        std::string script;
        const char* refusal;
    } rows[] = {
        {"read-only program folder",
         "mount --bind " + bin + " " + bin + " && mount -o remount,ro,bind " + bin + " " + bin +
             " && exec " + program,
         "no read-only bind mount here: "},
        {"system program folder",
         "mount --bind " + bin + " /usr/local/bin && exec /usr/local/bin/brenik-setup",
         "no bind mount here: "},
    };
    const std::string config = root.Slash() + "home/.config/brenik-tavrix-setup/";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string err = root.Slash() + r.name + ".err";
        bool refused = false;
        const pid_t pid = StartMounted(r.script, err, config, refused);
        if (pid < 0) {
            if (refused) GTEST_SKIP() << r.refusal << ReadAll(err);
            FAIL() << ReadAll(err);
        }
        EXPECT_TRUE(WaitFile(config + "QeltLang.txt"));
        ::kill(pid, SIGTERM);
        EXPECT_EQ(WaitExit(pid, 15000), 0) << ReadAll(err);
        EXPECT_FALSE(std::filesystem::exists(bin + "/QeltLang.txt"));
        EXPECT_TRUE(std::filesystem::exists(config + "QeltCfg.ini"));
        EXPECT_FALSE(std::filesystem::exists(bin + "/QeltCfg.ini"));
        std::filesystem::remove_all(config);
    }
}

TEST_F(ProgramGuardTest, FilesFolderOptionKeepsTheFilesAndTheGuardThere) {
    // A demonstration's own folder: files there and a guard of their own, nothing beside the
    // program.
    const std::string files = root.Slash() + "demo files";
    socketPath = GuardSocketFor(files);
    const pid_t first = Start(root.Slash() + "first.err", {program, "--files-folder", files});
    ASSERT_TRUE(WaitListening(15000)) << ReadAll(root.Slash() + "first.err");
    for (int waited = 0; waited < 5000 && !std::filesystem::exists(files + "/QeltLang.txt");
         waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(std::filesystem::exists(files + "/QeltLang.txt"));
    // A second copy with the same folder raises the first; the user's own copy is not asked.
    ExpectRaisesTheRunningCopy(root.Slash() + "second.err", {program, "--files-folder=" + files});
    EXPECT_FALSE(std::filesystem::exists(root.Slash() + "run/brenik-setup-{C2788084-01D4-4742-"
                                                        "82A1-5756432E5EBE}"));
    EXPECT_FALSE(std::filesystem::exists(GuardSocketFor(root.Slash() + "bin")));
    ::kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first, 15000), 0);
    EXPECT_TRUE(std::filesystem::exists(files + "/QeltCfg.ini"));
    for (const char* f : {"bin/QeltLang.txt", "bin/QeltCfg.ini"}) {
        EXPECT_FALSE(std::filesystem::exists(root.Slash() + f)) << f;
    }
    // A missing folder name is refused.
    const pid_t bad = Start(root.Slash() + "bad.err", {program, "--files-folder"});
    EXPECT_EQ(WaitExit(bad, 15000), 2);
}

// However the files folder is named, copies that share it are one: the option naming the
// program's own folder, a link to it, a path too long for a socket address.
TEST_F(ProgramGuardTest, OneCopyPerFilesFolderHoweverItIsNamed) {
    const std::string bin = root.Slash() + "bin";
    std::filesystem::create_directory_symlink(bin, root.Slash() + "link");
    std::string deep = root.Slash();
    for (int i = 0; i < 3; ++i) deep += std::string(60, char('a' + i)) + "/";
    deep += "files";
    struct Case {
        const char* name;
        std::vector<std::string> first, second;  // options of the two copies
        std::string folder;                      // the files folder they share
    } cases[] = {
        {"option naming the program's folder, then a plain copy", {"--files-folder", bin}, {}, bin},
        {"plain copy, then the option through a link",
         {},
         {"--files-folder", root.Slash() + "link"},
         bin},
        {"folder path longer than a socket address",
         {"--files-folder", deep},
         {"--files-folder=" + deep},
         deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first = {program}, second = {program};
        first.insert(first.end(), c.first.begin(), c.first.end());
        second.insert(second.end(), c.second.begin(), c.second.end());
        const pid_t a = Start(root.Slash() + "a.err", first);
        socketPath = GuardSocketFor(c.folder);
        ASSERT_TRUE(WaitListening(15000)) << ReadAll(root.Slash() + "a.err");
        ExpectRaisesTheRunningCopy(root.Slash() + "b.err", second);
        EXPECT_EQ(WaitExit(a, 0), -1) << "the first copy must still run";
        ::kill(a, SIGTERM);
        EXPECT_EQ(WaitExit(a, 15000), 0);
    }
}

// A files folder the program may not write still has its guard (it lives in the runtime
// folder): a second copy raises the first.
TEST_F(ProgramGuardTest, ReadOnlyFilesFolderKeepsTheGuard) {
    const std::string files = root.Slash() + "ro files";
    std::filesystem::create_directory(files);
    std::ofstream(files + "/QeltLang.txt").flush();  // nothing to write at start
    const std::string script = "mount --bind '" + files + "' '" + files +
                               "' && mount -o remount,ro,bind '" + files + "' '" + files +
                               "' && exec " + program + " --files-folder '" + files + "'";
    bool refused = false;
    const pid_t first = StartMounted(script, root.Slash() + "ro.err", files, refused);
    if (first < 0) {
        if (refused)
            GTEST_SKIP() << "no read-only bind mount here: " << ReadAll(root.Slash() + "ro.err");
        FAIL() << ReadAll(root.Slash() + "ro.err");
    }
    ExpectRaisesTheRunningCopy(root.Slash() + "second.err", {program, "--files-folder", files});
    EXPECT_EQ(WaitExit(first, 0), -1);
    ::kill(first, SIGKILL);
    WaitExit(first, 5000);
}

// Without any folder for the guard, the program still runs (unguarded) and says so on
// standard error only; it used to show a blocking box and end.
TEST_F(ProgramGuardTest, GuardThatCannotBeSetUpLeavesTheProgramRunning) {
    const std::string err = root.Slash() + "unguarded.err";
    const pid_t pid = Start(err, {"/usr/bin/env", "XDG_RUNTIME_DIR=/nonexistent/brenik/run",
                                  "TMPDIR=/nonexistent/brenik/tmp", "HOME=/nonexistent/brenik",
                                  program, "--exit-when-shown"});
    EXPECT_EQ(WaitExit(pid, 15000), 0) << ReadAll(err);
    EXPECT_NE(ReadAll(err).find("running without that check"), std::string::npos) << ReadAll(err);
    EXPECT_TRUE(std::filesystem::exists(root.Slash() + "bin/QeltCfg.ini"));
}

// The help, and the manual page made from it, names every case in which the files leave the
// program's folder.
TEST_F(ProgramGuardTest, HelpSaysWhereTheFilesGo) {
    std::string help;
    if (std::FILE* out = ::popen((program + " --help").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, out) != nullptr) help += buf;
        EXPECT_EQ(::pclose(out), 0);
    }
    for (const char* part : {"beside the program", "~/.config/brenik-tavrix-setup/",
                             "under a system folder such as /usr or /opt", "not writable"})
        EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
}

// Temporary files of saves that were killed are removed at start; one that a save may still
// be writing (recent) is left.
TEST_F(ProgramGuardTest, StaleTemporariesOfKilledSavesAreRemovedAtStart) {
    const std::string bin = root.Slash() + "bin/";
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10);
    for (const char* name :
         {".QeltCfg.ini.a1B2c3", ".QeltLang.txt.Zz9Yy8", ".QeltCfg.ini.r3c3nt"}) {
        std::ofstream(bin + name) << "part of a save";
        if (std::string(name).find("r3c3nt") == std::string::npos)
            std::filesystem::last_write_time(bin + name, old);
    }
    const pid_t pid = Start(root.Slash() + "first.err");
    ASSERT_TRUE(WaitListening(15000)) << ReadAll(root.Slash() + "first.err");
    // The language file is written after the clean-up.
    for (int waited = 0; waited < 5000 && !std::filesystem::exists(bin + "QeltLang.txt");
         waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(std::filesystem::exists(bin + ".QeltCfg.ini.a1B2c3"));
    EXPECT_FALSE(std::filesystem::exists(bin + ".QeltLang.txt.Zz9Yy8"));
    EXPECT_TRUE(std::filesystem::exists(bin + ".QeltCfg.ini.r3c3nt"));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 15000), 0);
}

// Port 1500 is taken, so the window's creation shows its error box before the event loop
// runs. A termination signal then still ends the program, saving the settings as the normal
// close does.
TEST_F(ProgramGuardTest, TerminationSignalWhileAStartUpErrorIsShownEndsAndSaves) {
    int taken = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(1500);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    const std::string ini = root.Slash() + "bin/QeltCfg.ini";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        {
            std::ofstream f(ini, std::ios::binary | std::ios::trunc);
            f << "[System]\r\nSetCode=482913\r\n";
        }
        const std::string err = root.Slash() + "box.err";
        const pid_t pid = Start(err);
        ASSERT_TRUE(WaitListening(15000)) << ReadAll(err);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the box is up
        ASSERT_EQ(WaitExit(pid, 0), -1) << "ended before the signal: " << ReadAll(err);
        ::kill(pid, sig);
        EXPECT_EQ(WaitExit(pid, 15000), 0) << ReadAll(err);
        EXPECT_NE(ReadAll(ini).find("RFC2217="), std::string::npos) << ReadAll(ini);
    }
    ::close(taken);
}

TEST(DisplayCheck, DisplayMissingOnlyWhenThePlatformNeedsOne) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<const char*> argv;
        bool missing;
    };
    const Row rows[] = {
        {"empty environment", {}, {}, true},
        {"empty DISPLAY", {{"DISPLAY", ""}}, {}, true},
        {"X display", {{"DISPLAY", ":0"}}, {}, false},
        {"Wayland display", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        {"xcb chosen without a display", {{"QT_QPA_PLATFORM", "xcb"}}, {}, true},
        {"wayland list without a display", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, true},
        {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
        {"vnc with options", {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, {}, false},
        {"offscreen on the command line", {}, {"-platform", "offscreen"}, false},
        {"command line wins over the environment",
         {{"QT_QPA_PLATFORM", "offscreen"}},
         {"--platform", "xcb"},
         true},
    };
    for (const auto& r : rows) {
        std::vector<const char*> argv = {"brenik-setup"};
        argv.insert(argv.end(), r.argv.begin(), r.argv.end());
        const auto env = [&r](const char* name) -> const char* {
            auto it = r.env.find(name);
            return it == r.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(DisplayMissing(int(argv.size()), argv.data(), env), r.missing) << r.name;
    }
}

TEST_F(ProgramGuardTest, WithoutADisplayItSaysSoAndPointsToBrenikctl) {
    display.clear();
    // The version needs no display; the GNU form, as every program of the tool prints it.
    std::string version;
    if (std::FILE* out = ::popen(("env -i " + program + " --version").c_str(), "r")) {
        char buf[128];
        while (std::fgets(buf, sizeof buf, out) != nullptr) version += buf;
        EXPECT_EQ(::pclose(out), 0);
    }
    EXPECT_EQ(version, "brenik-setup 5.0.3.8\n");
    const pid_t pid = Start(root.Slash() + "nodisplay.err");
    EXPECT_EQ(WaitExit(pid, 15000), 1);
    const std::string err = ReadAll(root.Slash() + "nodisplay.err");
    EXPECT_NE(err.find("no display found"), std::string::npos) << err;
    EXPECT_NE(err.find("brenikctl"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(root.Slash() + "bin/QeltCfg.ini"));

    // A display that is named but does not answer: said plainly, exit code 1, no abort.
    display = {"DISPLAY=:187", "QT_QPA_PLATFORM=xcb"};
    const pid_t unreachable = Start(root.Slash() + "unreachable.err");
    EXPECT_EQ(WaitExit(unreachable, 15000), 1);
    const std::string said = ReadAll(root.Slash() + "unreachable.err");
    EXPECT_NE(said.find("the window cannot be shown"), std::string::npos) << said;
    EXPECT_NE(said.find("brenikctl"), std::string::npos) << said;
}
