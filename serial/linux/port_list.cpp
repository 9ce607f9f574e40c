#include "serial/port_list.h"

#include <dirent.h>
#include <linux/serial.h>
#include <sys/stat.h>

#include <fstream>

namespace brenik {

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A port of the serial core says in its `type` attribute whether a UART answered when the
// driver probed it. Without that attribute (drivers outside the serial core) the port is kept.
bool UartAnswers(const std::string& entry) {
    std::ifstream typeFile(entry + "/type");
    int type = -1;
    if (typeFile >> type) return type != PORT_UNKNOWN;
    return true;
}

}  // namespace

std::vector<std::string> ListComPorts(const std::string& sysClassTty,
                                      std::vector<std::string>* skipped) {
    std::vector<std::string> ports;
    DIR* dir = ::opendir(sysClassTty.c_str());
    if (dir == nullptr) return ports;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        std::string entry = sysClassTty + "/" + name;
        if (!Exists(entry + "/device")) continue;  // virtual terminals, console, ptmx
        if (!UartAnswers(entry)) continue;
        ports.push_back(name);
    }
    ::closedir(dir);
    return TidyPortNames(ports, skipped);
}

std::string ComDevicePath(const std::string& portName) {
    if (portName.empty() || portName[0] == '/') return portName;
    return "/dev/" + portName;
}

std::string PortPermissionAdvice(const std::string& device) {
    if (device.rfind("/dev/pts/", 0) == 0)
        return "this pseudo-terminal belongs to another user (only its owner can open it)";
    return "serial ports belong to the 'dialout' group: sudo usermod -aG dialout $USER, then "
           "log in again";
}

std::string NotSerialAdvice() {
    return "serial ports are terminal devices such as /dev/ttyUSB0; 'brenikctl serial list' "
           "names them";
}

}  // namespace brenik
