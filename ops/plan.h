// A plan of changes to many modules: the rows of a CSV or JSON file, and the order in which rows
// that move module IPs among the plan's own modules can be carried out.
//
// CSV uses the columns and value forms `brenikctl search --format csv` writes (JSON keys, or
// option names; upper or lower case): a plan is an edited export. Columns a plan cannot set
// (the module's current `ip`, its `version`, the `local_ips` that heard it) are taken as what
// the row expects of the module. Files saved by spreadsheet programs are read: UTF-8 with or
// without a byte-order mark, UTF-16 with one, CRLF line ends, ';' as the separator.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ops/param_values.h"

namespace brenik {

struct PlanRow {
    int line = 0;
    std::string where;  // "plan.csv:3" or "plan.json: module 2", for messages
    std::string mac;    // 12 upper-case hex digits
    ParamEdits edits;
    // What the row expects of the module as it answers now (empty: nothing).
    std::string expectIp, expectVersion;
};

// The plan text as UTF-8: a UTF-8 byte-order mark removed, UTF-16 (with its mark) converted.
// UsageError naming `path` for text that cannot be converted.
std::string PlanTextAsUtf8(std::string_view raw, const std::string& path);

// The rows of a plan (CSV or JSON, told by the first character). UsageError naming the line
// or module on anything that cannot be carried out as written: a bad value, an unknown
// column, a MAC twice, one new module_ip for two modules.
std::vector<PlanRow> ParsePlan(std::string_view text, const std::string& path);

// One row as the search found its module: the IP it answers with now and the IP the row gives
// it (both 0 when the module did not answer or the row keeps its IP).
struct PlanMove {
    std::uint32_t from = 0, to = 0;
};

// The order of the rows: a row that takes an IP another row's module still holds comes after
// that row; otherwise plan order. `waitsFor[i]` are the rows whose module holds the IP row i
// takes. When rows wait for each other in a ring, no order exists: `cycle` holds those rows
// (in plan order) and `order` is empty. `meet(i, j)`, when given, says whether the modules of
// rows i and j are on one local network: a row never waits for a module it cannot meet.
struct PlanOrder {
    std::vector<std::size_t> order;
    std::vector<std::vector<std::size_t>> waitsFor;
    std::vector<std::size_t> cycle;
};
PlanOrder OrderPlan(const std::vector<PlanMove>& moves,
                    const std::function<bool(std::size_t, std::size_t)>& meet = nullptr);

}  // namespace brenik
