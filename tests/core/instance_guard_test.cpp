// The single-copy guard without a window: where its socket lives, what it is keyed on, and
// whose answers it accepts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "core/instance_guard.h"
#include "core/linux/guard_socket.h"
#include "tests/support/temp_dir.h"

namespace brenik {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Sets or clears an environment variable for the lifetime of the object.
class EnvVar {
  public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(GuardSocketFolder, PrivateToThisUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    TempDir d;
    fs::create_directory(d.Dir() / "runtime");
    ::chmod((d / "runtime").c_str(), 0700);
    fs::create_directory(d.Dir() / "shared");
    ::chmod((d / "shared").c_str(), 01777);
    fs::create_directory(d.Dir() / "home");
    ::chmod((d / "home").c_str(), 0755);
    // Another user's folder at the name the guard once used in /tmp no longer matters.
    fs::create_directory(d.Dir() / "tmp");
    const std::string planted = d / ("tmp/brenik-setup-" + std::to_string(::geteuid()));
    fs::create_directory(planted);
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    // A home where another user made the folder first, and one everybody may write.
    fs::create_directories(d.Dir() / "taken/.cache/brenik-setup");
    ::chmod((d / "taken").c_str(), 0755);
    ASSERT_EQ(::chown((d / "taken/.cache/brenik-setup").c_str(), 65534, 65534), 0);
    fs::create_directory(d.Dir() / "open");
    ::chmod((d / "open").c_str(), 0777);
    const std::string own = d / "home/.cache/brenik-setup";
    struct Case {
        const char* name;
        std::optional<std::string> runtime, home;
        int result;
        std::string folder;  // the folder used, or the one named in the failure
    } cases[] = {
        {"runtime folder of this user", d / "runtime", d / "home", 0, d / "runtime"},
        {"no runtime folder: a private one in the home", std::nullopt, d / "home", 0, own},
        {"runtime folder open to everyone", d / "shared", d / "home", 0, own},
        {"relative runtime folder", std::string("run"), d / "home", 0, own},
        {"folder in the home made by another user", std::nullopt, d / "taken", EPERM,
         d / "taken/.cache/brenik-setup"},
        {"home that everybody may write", std::nullopt, d / "open", EPERM,
         d / "open/.cache/brenik-setup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvVar runtime("XDG_RUNTIME_DIR", c.runtime), home("HOME", c.home),
            tmp("TMPDIR", d / "tmp");
        std::string folder;
        EXPECT_EQ(GuardSocketFolder(folder), c.result);
        EXPECT_EQ(folder, c.folder);
        if (c.result != 0) continue;
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
}

TEST(GuardSocketName, OneNamePerFolderHoweverItIsWritten) {
    TempDir d;
    fs::create_directories(d.Dir() / "files");
    fs::create_directories(d.Dir() / "other");
    fs::create_directory_symlink("files", d.Dir() / "link");
    const std::string name = GuardSocketName(d / "files");
    EXPECT_EQ(GuardSocketName(d / "files/"), name);
    EXPECT_EQ(GuardSocketName(d / "link"), name);
    EXPECT_EQ(GuardSocketName(d / "other/../files"), name);
    EXPECT_NE(GuardSocketName(d / "other"), name);
    EXPECT_NE(name.find(kInstanceGuardGuid), std::string::npos);
    // A folder of any length gives a name of the same short length.
    const std::string deep =
        d.Dir().string() + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
    EXPECT_EQ(GuardSocketName(deep).size(), name.size());
}

// Waits up to `ms` for the guard's wake handle, then serves what came.
void ServeOnce(InstanceGuard& guard, int ms, const std::function<void()>& raise) {
    pollfd p{static_cast<int>(guard.WakeHandle()), POLLIN, 0};
    ::poll(&p, 1, ms);
    guard.ServeRequests(raise);
}

// A client of the guard's socket that says what it is told to.
int Connect(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// True when the guard closed the connection (EOF) within `ms`.
bool ClosedWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return ::poll(&p, 1, ms) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

TEST(InstanceGuard, SecondGuardOfAFolderFindsTheFirst) {
    TempDir sockets, files;
    InstanceGuard first(sockets.Dir().string(), files.Dir().string());
    ASSERT_EQ(first.Acquire(1000), InstanceGuard::Outcome::First) << first.ErrorText();
    ASSERT_GE(first.WakeHandle(), 0);
    // Answers one raise request from a thread of its own, woken by the guard's handle.
    std::atomic<int> raised{0};
    std::thread server([&] {
        for (int i = 0; i < 100 && raised == 0; ++i) ServeOnce(first, 50, [&] { ++raised; });
    });
    InstanceGuard second(sockets.Dir().string(), files / ".");
    EXPECT_EQ(second.Acquire(3000), InstanceGuard::Outcome::Running);
    EXPECT_TRUE(second.Answered());
    EXPECT_FALSE(second.Listening());
    EXPECT_EQ(second.WakeHandle(), -1);
    server.join();
    EXPECT_EQ(raised, 1);
}

// Connections that do not ask to raise the window are closed: at once when they say
// something else or hang up, after 5 s when they say nothing (the guard's handle wakes the
// window for that); a request among them is still served.
TEST(InstanceGuard, OnlyARaiseRequestIsServed) {
    TempDir sockets, files;
    InstanceGuard first(sockets.Dir().string(), files.Dir().string());
    ASSERT_EQ(first.Acquire(1000), InstanceGuard::Outcome::First) << first.ErrorText();
    const int silent = Connect(first.SocketPath());
    const int other = Connect(first.SocketPath());
    const int partial = Connect(first.SocketPath());
    const int asking = Connect(first.SocketPath());
    ASSERT_EQ(::send(other, "QUIT\n", 5, 0), 5);
    ASSERT_EQ(::send(partial, "RAI", 3, 0), 3);
    int raised = 0;
    ServeOnce(first, 1000, [&] { ++raised; });
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(ClosedWithin(other, 0));
    // The rest of a request that came in pieces.
    ASSERT_EQ(::send(partial, "SE\n", 3, 0), 3);
    ASSERT_EQ(::send(asking, "RAISE\n", 6, 0), 6);
    ServeOnce(first, 1000, [&] { ++raised; });
    ServeOnce(first, 100, [&] { ++raised; });
    EXPECT_EQ(raised, 2);
    char answer[4] = {};
    EXPECT_EQ(::recv(asking, answer, sizeof answer, 0), 3);
    EXPECT_STREQ(answer, "OK\n");
    EXPECT_FALSE(ClosedWithin(silent, 0));
    // Nothing else arrives: the handle wakes when the silent one is due.
    ServeOnce(first, 7000, [&] { ++raised; });
    EXPECT_TRUE(ClosedWithin(silent, 100));
    EXPECT_EQ(raised, 2);
    for (int fd : {silent, other, partial, asking}) ::close(fd);
}

TEST(InstanceGuard, AnswerOnlyFromASocketOfThisUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    TempDir sockets, files;
    ::chmod(sockets.Dir().c_str(), 0777);
    InstanceGuard probe(sockets.Dir().string(), files.Dir().string());
    const std::string path = probe.SocketPath();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        // Another user listens at the name and says "OK" to everyone.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0)
            ::_exit(4);
        (void)!::write(ready[1], "r", 1);
        for (;;) {
            int peer = ::accept(fd, nullptr, nullptr);
            (void)!::write(peer, "OK\n", 3);
            ::close(peer);
        }
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    InstanceGuard guard(sockets.Dir().string(), files.Dir().string());
    EXPECT_EQ(guard.Acquire(2000), InstanceGuard::Outcome::First) << guard.ErrorText();
    EXPECT_TRUE(guard.Listening());
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(InstanceGuard, SetUpFailuresAreReported) {
    TempDir files;
    const std::string longFolder = "/tmp/" + std::string(120, 'x');
    struct Case {
        const char* name;
        std::string socketFolder;
    } cases[] = {
        {"missing folder", "/nonexistent/brenik/folder"},
        {"socket path too long for a Unix socket", longFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.socketFolder == longFolder) fs::create_directories(longFolder);
        InstanceGuard guard(c.socketFolder, files.Dir().string());
        EXPECT_EQ(guard.Acquire(500), InstanceGuard::Outcome::Failed);
        EXPECT_FALSE(guard.Listening());
        EXPECT_FALSE(guard.ErrorText().empty());
        if (c.socketFolder == longFolder) fs::remove_all(longFolder);
    }
}

}  // namespace
}  // namespace brenik
