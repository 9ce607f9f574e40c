// The device list's fleet rules, for every toolkit: sorting by a column header, modules out of
// reach of the card that heard them, free addresses for Move into this network…, the plan rows
// of Change selected modules…, the list's export, and the boxes that ask before a Factory Reset
// or before a Set gives a module an IP another host answers at. Values only; texts from the
// language table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ops/fleet_session.h"
#include "ops/param_values.h"
#include "ops/plan.h"

namespace brenik {

// ---- sorting ----
// Arrival: the order the modules answered in, until a header is clicked.
enum class ListSort { Arrival, Ip, Mac, Version };
struct ListOrder {
    ListSort by = ListSort::Arrival;
    bool descending = false;
};
// A click on the header of `column`: that column ascending; the same column again: the other
// direction.
ListOrder ClickHeader(ListOrder now, ListSort column);
// The rows' indices in the order to show them (stable: equal keys keep arrival order). IP and
// version compare as numbers, MAC as text.
std::vector<std::size_t> SortedRows(std::span<const FoundDevice> rows, ListOrder order);

// ---- out of reach ----
// Whether the module IP lies in the subnet of the local address that heard it; when not, the
// hint "192.168.0.7/24 is not in 10.61.0.1/24, the network of the card that heard it". A local
// address not among `local` (it went away) says nothing.
struct Reach {
    bool outOfReach = false;
    std::string hint;
};
Reach ReachOf(const FoundDevice& row, std::span<const LocalSubnet> local);
// "10.61.0.1/24", "192.168.0.7/24" (the prefix of a mask; a mask that is no prefix counts its
// leading ones).
std::string AddressWithPrefix(std::uint32_t address, int prefixBits);
int PrefixOfMask(const IpField& mask);

// ---- Move into this network… ----
// For the rows at `selected` (indices into `rows`, in list order): a free address each in the
// subnet of the card that heard the first of them, held by no listed module and not the card's
// own or the gateway; the mask of that network and its gateway (the one most modules already
// in that network use; none known: each module keeps its own). The engine's probe checks
// later that no other host answers at them.
struct MovePlan {
    std::vector<PlanRow> rows;
    std::string problem;  // "" when every row has an address
};
MovePlan MoveIntoNetwork(std::span<const FoundDevice> rows, std::span<const std::size_t> selected,
                         std::span<const LocalSubnet> local);

// ---- Change selected modules… ----
// One parameter field of the dialog: its "change" box, its value, and, for Module IP,
// Destination port and Device ID, whether it counts up per module from the value.
struct FieldChange {
    const ParamField* field = nullptr;
    bool change = false;  // unchecked: each module keeps its own value
    std::string value;
    bool countUp = false;
};
// Whether the field can count up.
bool CanCountUp(const ParamField& field);
// Every field of the parameter table, unchecked, each with the value of `first` (the first
// selected module).
std::vector<FieldChange> ChangeFields(const TModuleParams& first);
// The plan rows: one per selected module in list order, with the checked fields (counting up
// from the value, the first module takes the value itself). `problem` names the field and the
// rule a value breaks, or a count that runs past the field's range; then no rows.
struct ChangePlan {
    std::vector<PlanRow> rows;
    std::string problem;
};
ChangePlan ChangeSelected(std::span<const FoundDevice> rows, std::span<const std::size_t> selected,
                          std::span<const FieldChange> fields);

// ---- the list's export ----
// The modules of the list as `brenikctl search --format csv --long` writes them: one row per
// MAC (every local address that heard it), in its order (IP numerically, then MAC).
std::string ExportListCsv(std::span<const FoundDevice> rows);
// The same text for Excel: UTF-16 little-endian with its byte-order mark, tab-separated, CR LF
// line ends (Excel opens such a file with the columns in place).
std::string ExportListExcel(std::span<const FoundDevice> rows);

// ---- boxes that ask first ----
// No is the default button; Alt+Y chooses Yes (the captions carry the accelerator).
struct Confirmation {
    std::string title, text, yes, no;
    bool noIsDefault = true;
    char accelerator = 'Y';
};
// Before a Factory Reset from the popup: the module (MAC, IP) and the address it will take.
Confirmation ConfirmFactoryReset(const FoundDevice& row);
// Before a Set that gives a module an IP the engine's probe found in use (`who`: the probe's
// text, e.g. the MAC of the host).
Confirmation ConfirmIpInUse(const std::string& newIp, const std::string& who);

}  // namespace brenik
