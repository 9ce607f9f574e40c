// Who else holds a serial port: UUCP lock files and other processes with the device open, on
// a pseudo-terminal, with child processes as the other programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/event_loop.h"
#include "present/main_presenter.h"
#include "serial/comm.h"
#include "serial/port_owner.h"
#include "serial_test_support.h"
#include "tests/support/memory_controls.h"

namespace brenik {
namespace {

namespace fs = std::filesystem;
using test::PtyPair;

// A child process that opens `path` (when given) and waits; `keepMaster` keeps the test's
// master descriptor of the pseudo-terminal open in it as well (the other end of the line).
class Holder {
  public:
    Holder(const std::string& path, int master, bool keepMaster) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            if (!keepMaster) ::close(master);
            if (!path.empty() && ::open(path.c_str(), O_RDWR | O_NOCTTY) < 0) ::_exit(1);
            (void)!::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
    }
    ~Holder() { End(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    pid_t Pid() const { return pid_; }
    void End() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
};

struct LockFolder {
    fs::path dir = fs::temp_directory_path() / ("brenik-lock-" + std::to_string(::getpid()));
    LockFolder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~LockFolder() { fs::remove_all(dir); }
    PortOwnerPlaces Places() const { return {{dir.string()}, "/proc"}; }
};

std::string LockName(const std::string& device, bool pathForm) {
    if (!pathForm) return "LCK.." + device.substr(device.rfind('/') + 1);
    std::string rest = device.substr(5);  // below /dev/
    for (char& c : rest)
        if (c == '/') c = '_';
    return "LCK.." + rest;
}

TEST(PortOwner, LockFilesAndOpenDescriptorsOfOtherProcesses) {
    enum class Lock { None, Text, Binary, PathForm, Self };
    enum class Who { Nobody, Idle, HoldsDevice, HoldsBothEnds, Dead };
    struct Case {
        const char* name;
        Lock lock;   // a lock file naming the process `who`
        Who who;     // what the other process does
        bool owned;  // FindPortOwner names that process
    } cases[] = {
        {"free port", Lock::None, Who::Nobody, false},
        {"lock file with the process id as text", Lock::Text, Who::Idle, true},
        {"lock file with the process id as a binary int", Lock::Binary, Who::Idle, true},
        {"lock file named after the path below /dev", Lock::PathForm, Who::Idle, true},
        {"lock file naming a process that has ended", Lock::Text, Who::Dead, false},
        {"lock file naming this process", Lock::Self, Who::Nobody, false},
        {"another process has the device open", Lock::None, Who::HoldsDevice, true},
        {"the other end holds both sides of the line", Lock::None, Who::HoldsBothEnds, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        LockFolder locks;
        std::optional<Holder> other;
        if (c.who != Who::Nobody) {
            const bool opens = c.who == Who::HoldsDevice || c.who == Who::HoldsBothEnds;
            other.emplace(opens ? pty.SlavePath() : std::string(), pty.Master(),
                          c.who == Who::HoldsBothEnds);
            ASSERT_GT(other->Pid(), 0);
        }
        const pid_t named = c.lock == Lock::Self ? ::getpid() : other ? other->Pid() : 0;
        if (c.who == Who::Dead) other->End();
        if (c.lock != Lock::None) {
            std::ofstream f(locks.dir / LockName(pty.SlavePath(), c.lock == Lock::PathForm),
                            std::ios::binary);
            if (c.lock == Lock::Binary) {
                const int v = named;
                f.write(reinterpret_cast<const char*>(&v), sizeof v);
            } else {
                char text[16];
                std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(named));
                f << text;
            }
        }
        auto owner = FindPortOwner(pty.SlavePath(), locks.Places());
        ASSERT_EQ(owner.has_value(), c.owned);
        if (!c.owned) continue;
        EXPECT_EQ(owner->pid, named);
        EXPECT_EQ(PortOwnerText(*owner),
                  "in use by PID " + std::to_string(named) + " (" + owner->name + ")");
        EXPECT_FALSE(owner->name.empty());
    }
}

// A terminal program that opened the port without any lock: the port is not opened, and the
// reason names the program.
TEST(PortOwner, PortHeldByAnotherProcessIsNotOpened) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Holder terminal(pty.SlavePath(), pty.Master(), false);
    EventLoop loop;
    TComm comm(loop);
    comm.SetCommName(pty.SlavePath());
    try {
        comm.OpenPort();
        FAIL() << "opened a port another program holds";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Error opening serial port");
        EXPECT_EQ(e.Errno(), EBUSY);
        EXPECT_EQ(e.Detail().rfind("in use by PID " + std::to_string(terminal.Pid()) + " (", 0), 0u)
            << e.Detail();
    }
    EXPECT_EQ(comm.ComHandle(), 0u);
    terminal.End();
    EXPECT_NO_THROW(comm.OpenPort());
}

// The window's read on such a port: "Serial is Occupied", and nothing reaches the line.
TEST(PortOwner, WindowReadOnAHeldPortSaysOccupied) {
    test::BuiltinLanguage lang;
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Holder terminal(pty.SlavePath(), pty.Master(), false);
    EventLoop loop;
    TComm cm1(loop);
    SerialSession::ConfigurePort(cm1);
    MemoryViews views;
    MemoryParamForm form{LoadDefaultParams()};
    MemoryPortList ports;
    ports.AddItem(pty.SlavePath());
    ports.SelectIndex(0);
    LoopComTimer timer{loop, kComReplyTimeoutMs, [] {}};
    MemoryDeviceList devices;
    MainPresenter ex{PresenterViews{views, devices, form, timer, ports}, loop, cm1};
    ex.SetTexts(LanguageTable());
    ex.BeginComRead();
    EXPECT_FALSE(ex.ComOpened());
    ASSERT_GE(views.LogLines().size(), 2u);
    EXPECT_EQ(views.LogLines()[1], "Serial is Occupied");
    EXPECT_TRUE(pty.Read(2, 200).empty());
    ex.CloseComCommand();
    timer.Disable();
}

}  // namespace
}  // namespace brenik
