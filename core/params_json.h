// Parameter sets as JSON, shared by brenikctl --json output and the simulator's state files.
// Keys follow the command-line option names: work_mode, module_ip, mask, gateway, baud_rate,
// parity, data_bits, stop_bits, module_port, dest_ip, dest_port, id, conn_send_id,
// data_with_id, rs485, rs422, reset, link, index, rfc2217. work_mode is always a string: a mode
// name for 0-3, the decimal value otherwise.
#pragma once

#include <string>
#include <string_view>

#include "protocol/params.h"

namespace brenik {

std::string JsonEscape(std::string_view s);  // with the surrounding quotes
// Raw bytes (not UTF-8 text) as a JSON string: printable ASCII as it is, every other byte,
// '"' and '\\' as \u00XX, so any byte sequence gives valid JSON that maps back byte for byte.
std::string JsonEscapeBytes(std::string_view s);
// One JSON object (no trailing newline).
std::string ParamsToJson(const TModuleParams& p);

// Command-line and JSON names of the choices.
std::string_view WorkModeName(int index);  // "udp", "tcp-client", "udp-server", "tcp-server"
std::string_view ParityName(int index);    // "none", "odd", "even", "mark", "space"
int WorkModeIndex(std::string_view name);  // -1 when unknown
int ParityIndex(std::string_view name);

}  // namespace brenik
