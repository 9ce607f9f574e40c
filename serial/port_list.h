// The serial ports of this machine, and the device path of a port name.
#pragma once

#include <string>
#include <vector>

namespace brenik {

// Serial devices present: the entries of `sysClassTty` that have a real device behind them
// (a `device` link), skipping ports of the serial core whose UART does not answer (type 0),
// in directory order, unsorted. Empty when there are none or the folder cannot be read.
std::vector<std::string> ListComPorts(const std::string& sysClassTty = "/sys/class/tty");
// A port name from the list -> the device path that TComm opens: "/dev/" + name, or the name
// itself when it is an absolute path (a pseudo-terminal of brenik-sim). Empty stays empty.
std::string ComDevicePath(const std::string& portName);

}  // namespace brenik
