// The modules of a search as CSV, in the columns and value forms of a plan: an export edited is
// a plan. `brenikctl search --format csv` and the window's Export list write it with this one
// writer, so that both give the same bytes for the same modules.
#pragma once

#include <string>
#include <vector>

#include "ops/fleet_session.h"

namespace brenik {

// The header line and one line per module, LF line ends. `longForm`: every parameter field.
std::string ModuleListCsv(const std::vector<const HeardModule*>& modules, bool longForm);

// A MAC of 12 hex digits as 02:42:54:00:0A:01 (spreadsheets keep it as text).
std::string ColonMac(const std::string& mac);
// A CSV cell: quoted when it holds a comma, a quote or a line end.
std::string CsvCell(const std::string& s);

}  // namespace brenik
