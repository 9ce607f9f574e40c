/*
 * Builds and tears down private network namespaces with the ip program, and runs child processes
 * inside them. RunProgram is the shared fork-and-exec helper that collects stdout and stderr.
 * NetLab sends every ip call through Ip, which throws on failure, and records each namespace and
 * started pid so Teardown can stop the processes and delete the namespaces in reverse order. The
 * constructor checks NetLabUnavailableReason, purges namespaces left by dead test processes, then
 * names everything after a per-process, per-lab prefix. PrivateLoopbackNet instead unshares the
 * calling thread into a fresh namespace holding only loopback addresses.
 */
#include "tests/support/net_lab.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace brenik::test {

namespace {

// Counts labs made in this process; with the pid it keeps prefixes apart, e.g. brkl1234x0 then
// brkl1234x1.
std::atomic<int> g_labCounter{0};

// An execv-style array pointing into argv's strings and ending in nullptr; argv must outlive the
// result.
std::vector<char*> CArgs(const std::vector<std::string>& argv) {
    std::vector<char*> c;
    for (const auto& a : argv) c.push_back(const_cast<char*>(a.c_str()));
    c.push_back(nullptr);
    return c;
}

// Searches each PATH folder, or a default list when PATH is unset, for an executable file called
// name.
bool HaveProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
    std::stringstream ss(p);
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Removes namespaces left behind by test processes that died without cleaning up.
void RemoveStaleNamespaces() {
    DIR* d = opendir("/run/netns");
    if (d == nullptr) return;
    std::vector<std::string> stale;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.rfind("brkl", 0) != 0) continue;
        // Names look like brkl<pid>...; strtol stops at the first non-digit, so brkl1234x0s gives
        // 1234. Only a pid that kill(pid, 0) reports as gone (ESRCH) marks the namespace stale.
        long pid = std::strtol(name.c_str() + 4, nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            stale.push_back(name);
    }
    closedir(d);
    // Deleted after closedir, so the folder is not read while ip changes it; failures are ignored.
    for (const auto& n : stale) RunProgram({"ip", "netns", "del", n});
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err) {
    int outPipe[2], errPipe[2];
    // Both pipes are O_CLOEXEC, so only the dup2 copies on fds 1 and 2 survive the exec.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return -1;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return -1;
    }
    // Built before fork, so the child allocates nothing between fork and exec.
    auto args = CArgs(argv);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // stdin from /dev/null keeps a program that reads input from waiting on the test's
        // terminal.
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        execvp(args[0], args.data());
        _exit(127);
    }
    // Closing the parent's write ends lets read return 0 once the child's side is closed.
    close(outPipe[1]);
    close(errPipe[1]);
    // Read both pipes without letting one fill up while the other is read.
    std::string o, e;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buf[4096];
    // pid > 0 skips reading when fork failed; the pipes are then closed below and -1 returned.
    while (open > 0 && pid > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? o : e).append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    if (out) *out = o;
    if (err) *err = e;
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal also gives -1, unlike Child::Reap, which returns -signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string NetLabUnavailableReason() {
    // Computed once per process; later calls return the first answer.
    static const std::string reason = [] {
        if (geteuid() != 0) return std::string("network namespaces need root");
        if (!HaveProgram("ip")) return std::string("the ip program (iproute2) is missing");
        // The probe name carries this pid, so a probe left by a crash is purged later by
        // RemoveStaleNamespaces.
        std::string name = "brkl" + std::to_string(getpid()) + "probe";
        std::string err;
        if (RunProgram({"ip", "netns", "add", name}, nullptr, &err) != 0)
            return "cannot create a network namespace: " + err;
        RunProgram({"ip", "netns", "del", name});
        return std::string();
    }();
    return reason;
}

// Host 'b' sits on br0 in a subnet none of the tool's addresses covers.
NetLab::NetLab()
    : NetLab({"10.71.1.1/24", "10.71.2.1/24"}, {"10.72.1.1/24"},
             {{'a', 0, "10.71.1.10/24"}, {'b', 0, "10.79.0.10/24"}, {'c', 1, "10.72.1.10/24"}}) {}

NetLab::NetLab(const std::vector<std::string>& toolT0, const std::vector<std::string>& toolT1,
               const std::vector<HostSpec>& hosts) {
    // Throws before anything is created, so nothing needs removing.
    std::string why = NetLabUnavailableReason();
    if (!why.empty()) throw std::runtime_error(why);
    RemoveStaleNamespaces();
    // E.g. pid 1234, third lab: brkl1234x2; namespaces then add s, t or h<host>.
    prefix_ = "brkl" + std::to_string(getpid()) + "x" + std::to_string(g_labCounter++);
    char tmpl[] = "/tmp/brenik-lab-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
    tempDir_ = tmpl;
    // Build can fail halfway; the destructor does not run for a constructor that throws, so
    // Teardown removes what was recorded so far.
    try {
        Build(toolT0, toolT1, hosts);
    } catch (...) {
        Teardown();
        throw;
    }
}

NetLab::~NetLab() {
    Teardown();
}

void NetLab::Ip(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string err;
    if (RunProgram(argv, nullptr, &err) != 0) {
        std::string cmd;
        for (const auto& a : argv) cmd += a + " ";
        throw std::runtime_error("lab: '" + cmd + "' failed: " + err);
    }
}

void NetLab::AddNs(const std::string& ns) {
    Ip({"netns", "add", ns});
    // Recorded before the steps that can still throw, so Teardown deletes it even if lo or sysctl
    // fails.
    namespaces_.push_back(ns);
    Ip({"-n", ns, "link", "set", "lo", "up"});
    std::string err;
    // ARP answered only for an address of the interface asked: a namespace serving module
    // addresses through a local route would otherwise answer for every one of them.
    if (RunProgram({"ip", "netns", "exec", ns, "sysctl", "-qw", "net.ipv4.conf.all.rp_filter=0",
                    "net.ipv4.conf.default.rp_filter=0", "net.ipv4.conf.all.arp_ignore=1",
                    "net.ipv4.conf.default.arp_ignore=1"},
                   nullptr, &err) != 0)
        throw std::runtime_error("lab: sysctl failed: " + err);
}

// E.g. prefix brkl1234x0 and host 'a' give brkl1234x0ha.
std::string NetLab::HostNs(char host) const {
    return prefix_ + "h" + host;
}

void NetLab::Build(const std::vector<std::string>& toolT0, const std::vector<std::string>& toolT1,
                   const std::vector<HostSpec>& hosts) {
    switchNs_ = prefix_ + "s";
    toolNs_ = prefix_ + "t";
    AddNs(switchNs_);
    AddNs(toolNs_);
    Ip({"-n", switchNs_, "link", "add", "br0", "type", "bridge"});
    Ip({"-n", switchNs_, "link", "add", "br1", "type", "bridge"});
    Ip({"-n", switchNs_, "link", "set", "br0", "up"});
    Ip({"-n", switchNs_, "link", "set", "br1", "up"});
    // Numbers the switch-side veth ends p0, p1, ... in wiring order.
    int port = 0;
    auto wire = [&](const std::string& ns, const std::string& name, int bridge) {
        std::string peer = "p" + std::to_string(port++);
        // One command makes both veth ends: `name` inside ns, `peer` in the switch namespace,
        // which is then attached to br<bridge>.
        Ip({"link", "add", name, "netns", ns, "type", "veth", "peer", "name", peer, "netns",
            switchNs_});
        Ip({"-n", switchNs_, "link", "set", peer, "master", "br" + std::to_string(bridge), "up"});
        Ip({"-n", ns, "link", "set", name, "up"});
    };
    wire(toolNs_, "t0", 0);
    for (const auto& a : toolT0) Ip({"-n", toolNs_, "addr", "add", a, "dev", "t0"});
    // Bridge br1 always exists, but t1 is wired only when toolT1 has addresses.
    if (!toolT1.empty()) {
        wire(toolNs_, "t1", 1);
        for (const auto& a : toolT1) Ip({"-n", toolNs_, "addr", "add", a, "dev", "t1"});
    }
    for (const auto& h : hosts) {
        std::string ns = HostNs(h.name);
        AddNs(ns);
        // Device name is the host letter plus 0, e.g. a0 on host 'a'.
        std::string dev = std::string(1, h.name) + "0";
        wire(ns, dev, h.bridge);
        Ip({"-n", ns, "addr", "add", h.address, "dev", dev});
    }
}

void NetLab::EnterTool() {
    if (entered_) return;
    // Saved on the first entry only, as the way back; Teardown closes it.
    if (originalNs_ < 0) originalNs_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int fd = open(("/run/netns/" + toolNs_).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) {
        // errno is kept before close can change it.
        int err = errno;
        if (fd >= 0) close(fd);
        throw std::runtime_error(std::string("lab: setns: ") + std::strerror(err));
    }
    close(fd);
    entered_ = true;
}

void NetLab::Leave() {
    if (!entered_) return;
    // The setns result is ignored; entered_ clears either way.
    if (originalNs_ >= 0) setns(originalNs_, CLONE_NEWNET);
    entered_ = false;
}

pid_t NetLab::Start(const std::string& ns, const std::vector<std::string>& argv,
                    const std::string& logName) {
    std::vector<std::string> full = {"ip", "netns", "exec", ns};
    full.insert(full.end(), argv.begin(), argv.end());
    // Built before fork, like RunProgram's arguments.
    auto args = CArgs(full);
    std::string log = tempDir_ + "/" + logName;
    pid_t pid = fork();
    if (pid == 0) {
        // Opened in the child with O_TRUNC, so an earlier log of the same name is replaced; stdin
        // and stdout go to /dev/null.
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) dup2(fd, 2);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error("lab: fork failed");
    pids_.push_back(pid);
    return pid;
}

// Polls every 10 ms for up to 300 tries (3 s) before SIGKILL. ECHILD means the pid is no child to
// wait for any more and also counts as ended.
int NetLab::Stop(pid_t pid) {
    int status = 0;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            // Erasing the pid lets Teardown's loop over pids_ finish.
            std::erase(pids_, pid);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    std::erase(pids_, pid);
    return status;
}

int NetLab::Run(const std::string& ns, const std::vector<std::string>& argv, std::string* out,
                std::string* err) {
    std::vector<std::string> full = {"ip", "netns", "exec", ns};
    full.insert(full.end(), argv.begin(), argv.end());
    return RunProgram(full, out, err);
}

std::string NetLab::StartSim(char host, const std::vector<std::string>& args) {
    // E.g. host 'a' gives <TempDir>/a.json; removed first so an old file cannot pass for a ready
    // signal.
    std::string state = tempDir_ + "/" + host + ".json";
    unlink(state.c_str());
    std::vector<std::string> argv = {BinDir() + "sim/brenik-sim", "lan", "--state", state};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = Start(HostNs(host), argv, std::string("sim-") + host + ".log");
    // The state file is written once the simulator listens.
    for (int i = 0; i < 500; ++i) {
        // Up to 500 checks 10 ms apart, about 5 s; an early exit of the process is reported with
        // its log.
        if (access(state.c_str(), F_OK) == 0) return state;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::erase(pids_, pid);
            throw std::runtime_error("lab: brenik-sim ended at start: " + SimLog(host));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("lab: brenik-sim did not start: " + SimLog(host));
}

std::string NetLab::SimLog(char host) const {
    // A missing log gives an empty string.
    std::ifstream in(tempDir_ + "/sim-" + host + ".log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Order matters: leave the namespace, stop the processes, delete namespaces newest first (hosts,
// tool, switch), then remove the temp folder. Each step resets its record, so a second call finds
// nothing left.
void NetLab::Teardown() {
    Leave();
    if (originalNs_ >= 0) close(originalNs_);
    originalNs_ = -1;
    while (!pids_.empty()) Stop(pids_.back());
    for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it)
        RunProgram({"ip", "netns", "del", *it});
    namespaces_.clear();
    if (!tempDir_.empty()) RunProgram({"rm", "-rf", tempDir_});
    tempDir_.clear();
}

// Failures go to failure_, not thrown; a failure after unshare leaves the thread in the new
// namespace until the destructor.
PrivateLoopbackNet::PrivateLoopbackNet(const std::vector<std::string>& extra) {
    if (geteuid() != 0) {
        failure_ = "a private network namespace needs root";
        return;
    }
    // Opened before unshare so the destructor can return the thread to it.
    originalNs_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (originalNs_ < 0 || unshare(CLONE_NEWNET) != 0) {
        failure_ = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return;
    }
    // Children forked from this thread start in its namespace.
    std::vector<std::vector<std::string>> cmds = {
        {"ip", "link", "set", "lo", "up"}, {"ip", "addr", "add", "127.0.0.2/8", "dev", "lo"}};
    for (const auto& a : extra) cmds.push_back({"ip", "addr", "add", a, "dev", "lo"});
    for (const auto& c : cmds) {
        std::string err;
        if (RunProgram(c, nullptr, &err) != 0) {
            // Names only the first three words, e.g. 'ip addr add'.
            failure_ = "'" + c[0] + " " + c[1] + " " + c[2] + "' failed: " + err;
            return;
        }
    }
}

// Restores only when the original namespace was opened; closing it ends the hold on it.
PrivateLoopbackNet::~PrivateLoopbackNet() {
    if (originalNs_ >= 0) {
        setns(originalNs_, CLONE_NEWNET);
        close(originalNs_);
    }
}

}  // namespace brenik::test
