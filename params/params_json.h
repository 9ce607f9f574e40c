// Parameter sets as JSON, written and read from the field table: brenikctl --json output and
// the simulator's parameter and state files. Keys are the table's JSON keys, in table order:
// work_mode, module_ip, mask, gateway, baud_rate, parity, data_bits, stop_bits, module_port,
// dest_ip, dest_port, id, conn_send_id, data_with_id, rs485, rs422, reset, link, index,
// rfc2217.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "protocol/params.h"

namespace brenik {

// One JSON object (no trailing newline). Addresses are texts, numbers numbers, switches
// true/false; work mode and parity by name (a work mode no name stands for as its number),
// data and stop bits as the numbers 5..8 and 1..2.
std::string ParamsToJson(const TModuleParams& p);

struct ParamField;

// One field's value, read with the types ParamsToJson writes and no others: an address as a
// text of four decimal numbers, a number as a JSON integer (not "4001", 1e3 or 4001.0), work
// mode and parity by name (a work mode no name stands for as its decimal text), data and stop
// bits as numbers, a switch as true or false. Sets the field in `p`; false with *error set
// ("\"dest_port\": expected ...") otherwise.
bool ParamFromJson(const ParamField& f, const JsonValue& v, TModuleParams& p, std::string* error);

// A JSON object with any of those keys; keys not given keep their values in `base`. Reads
// what ParamsToJson writes, as ParamFromJson says. nullopt with *error set for text that is
// not JSON, an unknown key, a key given twice or a value of another type or out of its range.
std::optional<TModuleParams> ParamsFromJson(std::string_view json, const TModuleParams& base,
                                            std::string* error);
// The same for an object inside a larger document (state files).
std::optional<TModuleParams> ParamsFromJsonValue(const JsonValue& object, const TModuleParams& base,
                                                 std::string* error);

}  // namespace brenik
