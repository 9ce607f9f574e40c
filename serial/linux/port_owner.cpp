#include "serial/linux/port_owner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace brenik {

namespace {

constexpr std::size_t kLockFileMax = 64;

bool Alive(pid_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::string CommandName(const std::string& proc, pid_t pid) {
    std::ifstream f(proc + "/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

// The names a UUCP lock file may carry for the device: the last path part ("ttyUSB0") and
// the path below /dev with '/' as '_' ("pts_3").
std::vector<std::string> LockNames(const std::string& devicePath) {
    std::vector<std::string> names;
    auto slash = devicePath.rfind('/');
    names.push_back("LCK.." +
                    (slash == std::string::npos ? devicePath : devicePath.substr(slash + 1)));
    const std::string dev = "/dev/";
    if (devicePath.compare(0, dev.size(), dev) == 0) {
        std::string rest = devicePath.substr(dev.size());
        if (rest.find('/') != std::string::npos) {
            for (char& c : rest)
                if (c == '/') c = '_';
            names.push_back("LCK.." + rest);
        }
    }
    return names;
}

bool IsNumber(const char* s) {
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

// The pseudo-terminal index a master descriptor of process `fdDir` serves, or -1.
int MasterIndex(const std::string& procPid, const char* fd, const std::string& target) {
    if (target.size() < 4 || target.compare(target.size() - 4, 4, "ptmx") != 0) return -1;
    std::ifstream info(procPid + "/fdinfo/" + fd);
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("tty-index:", 0) == 0) return std::atoi(line.c_str() + 10);
    }
    return -1;
}

// What one process holds: the device itself, and whether it is the master side of the
// pseudo-terminal `ptyIndex` (-1: the device is no pseudo-terminal).
struct Holding {
    bool device = false;
    bool master = false;
};

Holding Scan(const std::string& procPid, dev_t rdev, int ptyIndex) {
    Holding h;
    const std::string fdDir = procPid + "/fd";
    DIR* dir = ::opendir(fdDir.c_str());
    if (dir == nullptr) return h;  // another user's process, or it ended
    while (dirent* e = ::readdir(dir)) {
        if (!IsNumber(e->d_name)) continue;
        const std::string link = fdDir + "/" + e->d_name;
        char target[256];
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0 || target[0] != '/') continue;  // sockets, pipes, anonymous files
        target[n] = '\0';
        if (ptyIndex >= 0 && MasterIndex(procPid, e->d_name, target) == ptyIndex) {
            h.master = true;
            continue;
        }
        // Only device files are looked at (a stat of anything else could wait on a network
        // file system); the kernel names an open terminal by its path below /dev.
        if (std::strncmp(target, "/dev/", 5) != 0) continue;
        struct stat st {};
        if (::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev)
            h.device = true;
    }
    ::closedir(dir);
    return h;
}

// The index of a pseudo-terminal slave (major 136..143 on Linux), or -1.
int PtyIndex(dev_t rdev) {
    const unsigned maj = major(rdev);
    if (maj < 136 || maj > 143) return -1;
    return static_cast<int>((maj - 136) * 256 + minor(rdev));
}

bool Unsigned(const std::string& text, unsigned& v) {
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc() && at == end && !text.empty();
}

// The kind of the device numbered `rdev` by the kernel's list of terminal drivers, one line
// per driver: its name, the device name, the major number, a minor number or range ("64",
// "0-1048575"), the type ("serial", "pty:slave", "console", "system:/dev/tty"). The "system"
// types are /dev/tty, /dev/console, /dev/ptmx and /dev/tty0. nullopt when the list cannot be
// read.
std::optional<PortDeviceKind> KindInDriverList(const std::string& listPath, dev_t rdev) {
    std::ifstream list(listPath);
    if (!list) return std::nullopt;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream in(line);
        const std::vector<std::string> w{std::istream_iterator<std::string>(in), {}};
        if (w.size() < 5) continue;
        const std::string& type = w[w.size() - 1];
        const std::string& minors = w[w.size() - 2];
        const auto dash = minors.find('-');
        unsigned maj = 0, lo = 0, hi = 0;
        if (!Unsigned(w[w.size() - 3], maj) || !Unsigned(minors.substr(0, dash), lo)) continue;
        if (dash == std::string::npos) {
            hi = lo;
        } else if (!Unsigned(minors.substr(dash + 1), hi)) {
            continue;
        }
        if (major(rdev) != maj || minor(rdev) < lo || minor(rdev) > hi) continue;
        return type.rfind("system", 0) == 0 ? PortDeviceKind::SharedTerminal
                                            : PortDeviceKind::Terminal;
    }
    return PortDeviceKind::NotTerminal;
}

std::optional<PortOwner> HolderOf(const std::string& devicePath, const std::string& proc) {
    struct stat dev {};
    if (::stat(devicePath.c_str(), &dev) != 0 || !S_ISCHR(dev.st_mode)) return std::nullopt;
    const int ptyIndex = PtyIndex(dev.st_rdev);
    const pid_t self = ::getpid();
    DIR* dir = ::opendir(proc.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<PortOwner> found;
    while (dirent* e = ::readdir(dir)) {
        if (!IsNumber(e->d_name)) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
        if (pid == self) continue;
        Holding h = Scan(proc + "/" + e->d_name, dev.st_rdev, ptyIndex);
        if (h.device && !h.master) {
            found = PortOwner{pid, CommandName(proc, pid)};
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

pid_t LockFilePid(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    char buf[kLockFileMax + 1] = {};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buf, kLockFileMax);
    ::close(fd);
    if (n <= 0) return 0;
    std::size_t i = 0;
    const auto len = static_cast<std::size_t>(n);
    while (i < len && (buf[i] == ' ' || buf[i] == '\t')) ++i;
    if (i < len && std::isdigit(static_cast<unsigned char>(buf[i]))) {
        long v = 0;
        while (i < len && std::isdigit(static_cast<unsigned char>(buf[i])) && v < 100000000) {
            v = v * 10 + (buf[i] - '0');
            ++i;
        }
        // Text only when nothing but white space follows: the bytes of a binary int may
        // begin with a digit (pid 14901 is "5:\0\0").
        std::size_t rest = i;
        while (rest < len && std::isspace(static_cast<unsigned char>(buf[rest]))) ++rest;
        if (rest == len || len != sizeof(int)) return static_cast<pid_t>(v);
    }
    if (len == sizeof(int)) {
        int v = 0;
        std::memcpy(&v, buf, sizeof v);
        // Linux never gives a process id above 2^22.
        return v > 0 && v <= (1 << 22) ? static_cast<pid_t>(v) : 0;
    }
    return 0;
}

PortDeviceKind PortDeviceKindOf(const std::string& devicePath, const std::string& proc) {
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0) return PortDeviceKind::Missing;
    if (!S_ISCHR(st.st_mode)) return PortDeviceKind::NotTerminal;
    return KindInDriverList(proc + "/tty/drivers", st.st_rdev).value_or(PortDeviceKind::Terminal);
}

std::optional<PortOwner> FindPortOwner(const std::string& devicePath,
                                       const PortOwnerPlaces& places) {
    // Every process holds /dev/null, and /dev/tty or /dev/ptmx in each process is a terminal
    // of its own: holders count only for a terminal that is one device.
    if (PortDeviceKindOf(devicePath, places.proc) != PortDeviceKind::Terminal) return std::nullopt;
    const pid_t self = ::getpid();
    for (const auto& folder : places.lockFolders) {
        for (const auto& name : LockNames(devicePath)) {
            const pid_t pid = LockFilePid(folder + "/" + name);
            if (pid != self && Alive(pid)) return PortOwner{pid, CommandName(places.proc, pid)};
        }
    }
    return HolderOf(devicePath, places.proc);
}

std::string PortOwnerText(const PortOwner& owner) {
    std::string s = "in use by PID " + std::to_string(owner.pid);
    if (!owner.name.empty()) s += " (" + owner.name + ")";
    return s;
}

}  // namespace brenik
