// The serial ports of the machine, as names for the port drop-down. One implementation file
// per platform (linux/port_list.cpp here).
#pragma once

#include <string>
#include <vector>

namespace brenik {

// Serial devices present: the entries of `sysClassTty` that have a real device behind them
// (a `device` link), skipping ports of the serial core whose UART is known to be absent
// (type 0), in directory order, unsorted. Decided from the attribute files alone: no device
// is opened (opening one raises DTR and RTS on whatever is attached). Empty when there are
// none or the folder cannot be read. On Windows the names of the registry's device map. Both
// pass through TidyPortNames; the names it leaves out go to `skipped` when given.
std::vector<std::string> ListComPorts(const std::string& sysClassTty = "/sys/class/tty",
                                      std::vector<std::string>* skipped = nullptr);
// The one rule of every port list: a name given twice (letter case aside) is listed once, and a
// name holding a control character (a line break, an escape sequence) is left out, as no port
// can be chosen or shown by it; those go to `skipped`.
std::vector<std::string> TidyPortNames(const std::vector<std::string>& names,
                                       std::vector<std::string>* skipped = nullptr);
// A port name from the list -> the device path that TComm opens: "/dev/" + name, or the name
// itself when it is an absolute path (a pseudo-terminal of brenik-sim). Empty stays empty.
std::string ComDevicePath(const std::string& portName);

// What to tell a user who may not open `device`, and what a serial port is on this system.
std::string PortPermissionAdvice(const std::string& device);
std::string NotSerialAdvice();

}  // namespace brenik
