// The simulated serial module the serial tests talk to, and the English texts a serial command
// writes into the operation log (written out, not looked up, so a changed text shows).
#pragma once

#include <string>

#include "params/param_form.h"
#include "protocol/params.h"

namespace brenik::test {

// The module's parameters: the defaults with a few values changed so that a read shows.
inline TModuleParams SimParams() {
    TModuleParams p = DefaultModuleParams();
    p.ModuleIP = {3, 2, 1, 10};  // 10.1.2.3
    p.BaudRate = 9600;
    p.ID = 258;
    return p;
}
// The same parameters as the simulator's --params file takes them.
inline const std::string kSimParamsJson =
    "{\"module_ip\":\"10.1.2.3\",\"baud_rate\":9600,\"id\":258}";

inline const std::string kDoing = "Operating, please wait a moment...";
inline const std::string kComIsNo = "Serial is Occupied";
inline const std::string kComSendFailure = "Serial Send Failure，please try again";
inline const std::string kComShown =
    "Parameters has updated to left form.After change Param,click 【Setup via COM】.";
inline const std::string kHeadErr = "Packet Header error or check sum is not correct";
inline const std::string kComParamFailure = "Param Failure，Please try again";
inline const std::string kComTimeout =
    "Time out when wait COM port answer, please check cable, CFG jumper, COM port, or click the "
    "question mark near operation Through the serial port for more information.";

}  // namespace brenik::test
