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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/instance_guard.h"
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

TEST(InstanceGuard, SecondGuardOfAFolderFindsTheFirst) {
    TempDir sockets, files;
    InstanceGuard first(sockets.Dir().string(), files.Dir().string());
    ASSERT_EQ(first.Acquire(1000), InstanceGuard::Outcome::First) << first.ErrorText();
    // Answers one raise request from a thread of its own.
    std::thread server([&] {
        pollfd p{first.ListenFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        int peer = first.AcceptPeer();
        ASSERT_GE(peer, 0);
        std::string buffer;
        InstanceGuard::Request r = InstanceGuard::Request::Incomplete;
        for (int i = 0; i < 100 && r == InstanceGuard::Request::Incomplete; ++i) {
            pollfd q{peer, POLLIN, 0};
            ::poll(&q, 1, 50);
            r = InstanceGuard::ReadRequest(peer, buffer);
        }
        EXPECT_EQ(r, InstanceGuard::Request::Raise);
        InstanceGuard::AnswerRaise(peer);
        ::close(peer);
    });
    InstanceGuard second(sockets.Dir().string(), files / ".");
    EXPECT_EQ(second.Acquire(3000), InstanceGuard::Outcome::Running);
    EXPECT_TRUE(second.Answered());
    EXPECT_FALSE(second.Listening());
    server.join();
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
