#include "serial/port_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace brenik {

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A port of the serial core answers when its UART type is known. The `type` attribute tells
// without opening the device; where it is absent, ask the driver (TIOCGSERIAL). A port that
// cannot be asked is kept.
bool UartAnswers(const std::string& entry, const std::string& name) {
    std::ifstream typeFile(entry + "/type");
    int type = -1;
    if (typeFile >> type) return type != PORT_UNKNOWN;
    if (name.rfind("ttyS", 0) != 0) return true;
    int fd = ::open(("/dev/" + name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    serial_struct ss{};
    bool answers = ::ioctl(fd, TIOCGSERIAL, &ss) != 0 || ss.type != PORT_UNKNOWN;
    ::close(fd);
    return answers;
}

}  // namespace

std::vector<std::string> ListComPorts(const std::string& sysClassTty) {
    std::vector<std::string> ports;
    DIR* dir = ::opendir(sysClassTty.c_str());
    if (dir == nullptr) return ports;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        std::string entry = sysClassTty + "/" + name;
        if (!Exists(entry + "/device")) continue;  // virtual terminals, console, ptmx
        if (!UartAnswers(entry, name)) continue;
        ports.push_back(name);
    }
    ::closedir(dir);
    return ports;
}

std::string ComDevicePath(const std::string& portName) {
    if (portName.empty() || portName[0] == '/') return portName;
    return "/dev/" + portName;
}

}  // namespace brenik
