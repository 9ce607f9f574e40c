// Private network namespaces for tests and benchmarks that send on the LAN side. Nothing
// here touches the network the machine is attached to: every interface lives in namespaces
// that the lab creates and removes again.
//
// Standard topology (NetLab()):
//
//   tool namespace                     switch namespace           module hosts
//   lo  127.0.0.1
//   t0  10.71.1.1/24, 10.71.2.1/24 --- br0 ---+--- a0 10.71.1.10/24   (host 'a')
//                                             +--- b0 10.79.0.10/24   (host 'b', a subnet
//                                                                      no tool address is in)
//   t1  10.72.1.1/24 ----------------- br1 ------- c0 10.72.1.10/24   (host 'c')
//
// Reverse-path filtering is off in every namespace, as on a flat office LAN, and each answers
// ARP only for the addresses of the interface asked (arp_ignore=1).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace brenik::test {

// Empty when network namespaces can be made here; otherwise why not (for GTEST_SKIP).
std::string NetLabUnavailableReason();

// Skips the calling test, saying why, where no lab can be built.
#define SKIP_WITHOUT_LAB()                                                     \
    do {                                                                       \
        std::string why_ = ::brenik::test::NetLabUnavailableReason();          \
        if (!why_.empty()) GTEST_SKIP() << "no private network lab: " << why_; \
    } while (0)

class NetLab {
  public:
    static constexpr const char* kToolIp1 = "10.71.1.1";   // t0, first address
    static constexpr const char* kToolIp1b = "10.71.2.1";  // t0, second address
    static constexpr const char* kToolIp2 = "10.72.1.1";   // t1

    struct HostSpec {
        char name;            // 'a', 'b', ...
        int bridge;           // 0 or 1
        std::string address;  // with prefix, e.g. "10.71.1.10/24"
    };

    // Builds the standard topology; throws std::runtime_error (having removed what it made).
    NetLab();
    // Builds a tool namespace with `toolAddresses` on t0 (each with prefix) and the given hosts
    // (all on bridge 0 when only one bridge is needed).
    NetLab(const std::vector<std::string>& toolT0, const std::vector<std::string>& toolT1,
           const std::vector<HostSpec>& hosts);
    // Stops every started process, leaves the tool namespace, removes the namespaces.
    ~NetLab();
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    const std::string& ToolNs() const { return toolNs_; }
    std::string HostNs(char host) const;
    const std::string& TempDir() const { return tempDir_; }

    // Moves the calling thread into the tool namespace (sockets and threads it creates later
    // live there); Leave() returns it. The destructor leaves too.
    void EnterTool();
    void Leave();

    // Starts argv in namespace `ns` (stderr to TempDir()/logName); returns the process id.
    pid_t Start(const std::string& ns, const std::vector<std::string>& argv,
                const std::string& logName);
    // SIGTERM, then waits (SIGKILL after 3 s); returns the exit status as waitpid gives it.
    int Stop(pid_t pid);
    // Runs argv in `ns` and waits; returns the exit code (-1 when it did not exit normally).
    int Run(const std::string& ns, const std::vector<std::string>& argv, std::string* out = nullptr,
            std::string* err = nullptr);

    // Starts `brenik-sim lan` with `args` on host `host`, with --state at TempDir()/<host>.json,
    // and waits until it listens. Returns the state file's path.
    std::string StartSim(char host, const std::vector<std::string>& args);
    // The simulator log of `host` so far.
    std::string SimLog(char host) const;

  private:
    void Build(const std::vector<std::string>& toolT0, const std::vector<std::string>& toolT1,
               const std::vector<HostSpec>& hosts);
    void Teardown();
    void Ip(const std::vector<std::string>& args);
    void AddNs(const std::string& ns);

    std::string prefix_;
    std::string toolNs_, switchNs_;
    std::vector<std::string> namespaces_;
    std::vector<pid_t> pids_;
    std::string tempDir_;
    int originalNs_ = -1;
    bool entered_ = false;
};

// A fresh network namespace for the calling thread holding only loopback (up), with
// 127.0.0.1 and 127.0.0.2 (and any `extra` addresses) on lo. Broadcasts sent there go nowhere
// else. Restores the thread's namespace on destruction.
class PrivateLoopbackNet {
  public:
    explicit PrivateLoopbackNet(const std::vector<std::string>& extra = {});
    ~PrivateLoopbackNet();
    PrivateLoopbackNet(const PrivateLoopbackNet&) = delete;
    PrivateLoopbackNet& operator=(const PrivateLoopbackNet&) = delete;
    // Empty when the namespace is in place; otherwise why not.
    const std::string& Failure() const { return failure_; }

  private:
    int originalNs_ = -1;
    std::string failure_;
};

// Runs argv as a child process and waits; returns its exit code (-1 on abnormal end).
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
               std::string* err = nullptr);

}  // namespace brenik::test
