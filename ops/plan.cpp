/*
 * Reads a plan of modules to rewrite, from JSON or CSV, into rows of a MAC, expected values and
 * parameter edits, and orders address changes so that no module takes an address another still
 * holds. PlanTextAsUtf8 turns UTF-16 text into UTF-8 for the readers. ParsePlan picks a reader by
 * the first character, checks every value with the parameter checks, and then refuses rows that
 * repeat a MAC or give one new address twice. OrderPlan takes each row's old and new address and
 * returns either an order in which rows wait for those leaving their target, or the rows caught on
 * a ring of such waits.
 */
#include "ops/plan.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "core/args.h"
#include "core/json.h"
#include "core/text.h"
#include "params/field_table.h"
#include "protocol/encoding.h"

namespace brenik {

namespace {

// Columns a plan cannot set: what the row expects of the module as it answers now.
enum class Column { Mac, Field, Ip, Version, Heard };

// The MAC of a plan row; UsageError naming the row otherwise.
std::string PlanMac(const std::string& text, const std::string& where) {
    // The parser's message is kept and prefixed with the row's place.
    try {
        return NormalizeMacOption(text);
    } catch (const UsageError& e) {
        throw UsageError(where + ": " + e.what());
    }
}

// Two rows for one module, or one new address for two modules, would leave the outcome to the
// order of the rows: refused before anything is sent.
void CheckPlanRows(const std::vector<PlanRow>& rows) {
    // Each map keeps the first row for its key, so a second row with the same MAC, or a module_ip
    // already taken, throws and names both rows.
    std::map<std::string, const PlanRow*> byMac, byIp;
    for (const PlanRow& row : rows) {
        auto [sameMac, freshMac] = byMac.try_emplace(row.mac, &row);
        if (!freshMac)
            throw UsageError(row.where + ": MAC " + row.mac + " again (first in " +
                             sameMac->second->where + "); give each module one row");
        for (const ParamEdit& e : row.edits) {
            if (e.field->jsonKey != "module_ip") continue;
            // The new address is keyed by the text rendered from its parsed bytes, not by the cell
            // as written.
            const std::string ip = IpBytesToText(IpTextToBytes(e.value).value_or(IpField{}));
            auto [sameIp, freshIp] = byIp.try_emplace(ip, &row);
            if (!freshIp)
                throw UsageError(row.where + ": module_ip " + ip + " for " + row.mac +
                                 " is already given to " + sameIp->second->mac + " (" +
                                 sameIp->second->where + ")");
        }
    }
}

// A quote opens or closes quoting anywhere in a cell, and inside quotes a doubled quote is one
// literal quote: a,"b,""c""",d splits into a, b,"c" and d. A carriage return outside quotes is
// dropped, and blanks and tabs at each end are trimmed. The result always has at least one cell.
std::vector<std::string> SplitCsv(const std::string& line, char separator) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            cells.emplace_back();
        } else if (c != '\r') {
            cells.back().push_back(c);
        }
    }
    for (auto& c : cells) {
        while (!c.empty() && (c.back() == ' ' || c.back() == '\t')) c.pop_back();
        while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.erase(c.begin());
    }
    return cells;
}

// The separator the header uses most outside quotes: ',' (the default), ';' (spreadsheets in
// languages whose decimal mark is the comma) or a tab (a spreadsheet's UTF-16 "Unicode text").
char SeparatorOf(const std::string& header) {
    // Only characters outside quotes are counted. Ties fall to the comma, and a tab wins only when
    // it beats both: "mac;module_ip;mask" has two semicolons and no comma, so it gives ';'.
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : header) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    if (tabs > commas && tabs > semicolons) return '\t';
    return semicolons > commas ? ';' : ',';
}

// A line of separators only: an empty row of a spreadsheet.
bool AllCellsEmpty(const std::vector<std::string>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct HeaderColumn {
    Column kind = Column::Field;
    const ParamField* field = nullptr;
};

// A header cell: a JSON key or option name of a field, or a column a plan cannot set.
std::optional<HeaderColumn> ColumnNamed(const std::string& cell) {
    // Names match in any case. The fixed columns are tried first, then a field's JSON key, then
    // its option name; "local_ips" and "local_ip" both name the heard column.
    const std::string name = Lower(cell);
    if (name == "mac") return HeaderColumn{Column::Mac};
    if (name == "ip") return HeaderColumn{Column::Ip};
    if (name == "version") return HeaderColumn{Column::Version};
    if (name == "local_ips" || name == "local_ip") return HeaderColumn{Column::Heard};
    const ParamField* f = FindFieldByJsonKey(name);
    if (f == nullptr) f = FindFieldByOption(name);
    if (f == nullptr) return std::nullopt;
    return HeaderColumn{Column::Field, f};
}

// The most modules a plan may name (far more than one network holds).
constexpr std::size_t kMostPlanRows = 10000;

void RefuseTooManyRows(const std::vector<PlanRow>& rows, const std::string& path) {
    // This is called before each push, so once 10000 rows are kept, the next row throws.
    if (rows.size() == kMostPlanRows)
        throw UsageError(path + ": more than " + std::to_string(kMostPlanRows) +
                         " modules; split the plan");
}

std::vector<PlanRow> ParseJsonPlan(std::string_view text, const std::string& path) {
    std::string error;
    // Each module takes a MAC, the twenty fields, the columns a plan cannot set and its object:
    // a bound on the values bounds the memory the document takes.
    auto doc = ParseJson(text, &error, 1 + kMostPlanRows * 28);
    if (!doc) throw UsageError(path + ": not JSON (" + error + ")");
    const JsonArray* list = doc->Array();
    // A top-level object is used only for its "modules" array; its keys are first checked for
    // repeats.
    if (list == nullptr && doc->Object() != nullptr) {
        RefuseRepeatedKeys(*doc->Object(), path);
        for (const auto& [k, v] : *doc->Object())
            if (k == "modules") list = v.Array();
    }
    if (list == nullptr) throw UsageError(path + ": needs a list of modules");
    std::vector<PlanRow> rows;
    int n = 0;
    for (const JsonValue& item : *list) {
        ++n;
        PlanRow row;
        row.line = n;
        // Modules are numbered from 1 in list order, and that number names the row in every error.
        row.where = path + ": module " + std::to_string(n);
        const JsonObject* obj = item.Object();
        if (obj == nullptr) throw UsageError(row.where + ": needs an object");
        RefuseRepeatedKeys(*obj, row.where);
        // Only "mac" is read here; ParamEditsFromObject skips it and reads every other key as a
        // parameter.
        for (const auto& [k, v] : *obj) {
            if (k != "mac") continue;
            if (!v.IsString())
                throw UsageError(row.where + ": \"mac\" needs a text such as \"0242540000a1\"");
            row.mac = PlanMac(std::get<std::string>(v.v), row.where);
        }
        if (row.mac.empty()) throw UsageError(row.where + ": needs \"mac\"");
        row.edits = ParamEditsFromObject(*obj, row.where, "mac");
        RefuseTooManyRows(rows, path);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PlanRow> ParseCsvPlan(std::string_view text, const std::string& path) {
    std::vector<PlanRow> rows;
    std::vector<HeaderColumn> columns;
    bool header = false;
    char separator = ',';
    int number = 0;
    std::size_t pos = 0;
    // Every line, blank or comment, advances the count, so each row's place matches its line in
    // the file.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and lines starting with '#' are skipped, both before and after the header.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        const std::string where = path + ":" + std::to_string(number);
        // The first line kept is the header: it fixes the separator for the whole file and must
        // name a mac column.
        if (!header) {
            header = true;
            separator = SeparatorOf(line);
            const auto cells = SplitCsv(line, separator);
            bool mac = false;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                auto c = ColumnNamed(cells[i]);
                if (!c) throw UsageError(where + ": unknown column '" + Excerpt(cells[i]) + "'");
                // A column named twice (also by its JSON key and its option name) would
                // leave the value to the column order.
                for (std::size_t j = 0; j < i; ++j)
                    if (columns[j].kind == c->kind && columns[j].field == c->field)
                        throw UsageError(where + ": column " + std::to_string(i + 1) + " '" +
                                         Excerpt(cells[i]) + "' names the same field as column " +
                                         std::to_string(j + 1) + " '" + Excerpt(cells[j]) + "'");
                mac |= c->kind == Column::Mac;
                columns.push_back(*c);
            }
            if (!mac) throw UsageError(where + ": the header needs a 'mac' column");
            continue;
        }
        const auto cells = SplitCsv(line, separator);
        // A row of separators only is skipped; every other row must have exactly one cell for each
        // column.
        if (AllCellsEmpty(cells)) continue;
        if (cells.size() != columns.size())
            throw UsageError(where + ": " + std::to_string(cells.size()) + " cells, but the " +
                             "header has " + std::to_string(columns.size()) + " columns");
        PlanRow row;
        row.line = number;
        row.where = where;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string& cell = cells[i];
            // An empty cell adds nothing to the row: no edit and no expectation.
            if (cell.empty()) continue;
            switch (columns[i].kind) {
                case Column::Mac:
                    row.mac = PlanMac(cell, where);
                    break;
                case Column::Ip:
                    // The ip column must pass the module_ip rule, and it is kept as text rendered
                    // from its bytes: the address the row expects the module to hold now.
                    if (!CheckParamValue(*FindFieldByJsonKey("module_ip"), cell).empty())
                        throw UsageError(where + ": ip '" + Excerpt(cell) +
                                         "': not an IPv4 address");
                    row.expectIp = IpBytesToText(*IpTextToBytes(cell));
                    break;
                case Column::Version:
                    // The version cell is kept exactly as written.
                    row.expectVersion = cell;
                    break;
                case Column::Heard:
                    break;  // where it was heard depends on this machine's addresses
                case Column::Field: {
                    const ParamField& f = *columns[i].field;
                    std::string why = CheckParamValue(f, cell);
                    if (!why.empty())
                        throw UsageError(where + ": " + std::string(f.jsonKey) + " '" +
                                         Excerpt(cell) + "': " + why);
                    // The edit keeps the cell text, which Apply parses later.
                    row.edits.push_back({&f, cell});
                    break;
                }
            }
        }
        // Every data row needs its own MAC, even though the header has the column.
        if (row.mac.empty()) throw UsageError(where + ": no MAC");
        RefuseTooManyRows(rows, path);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// A UTF-16 byte order mark decides the byte order, FF FE for little-endian and FE FF for
// big-endian; text without one is returned as it is.
std::string PlanTextAsUtf8(std::string_view raw, const std::string& path) {
    raw = WithoutByteOrderMark(raw);
    const bool le = raw.starts_with("\xFF\xFE"), be = raw.starts_with("\xFE\xFF");
    if (!le && !be) return std::string(raw);
    raw.remove_prefix(2);
    // Each UTF-16 unit is two bytes, so an odd count cannot be decoded.
    if (raw.size() % 2 != 0) throw UsageError(path + ": UTF-16 text of an odd number of bytes");
    std::string out;
    out.reserve(raw.size() / 2);
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<std::uint8_t>(raw[i]), b = static_cast<std::uint8_t>(raw[i + 1]);
        return static_cast<std::uint32_t>(le ? (b << 8) | a : (a << 8) | b);
    };
    for (std::size_t i = 0; i < raw.size(); i += 2) {
        std::uint32_t c = unit(i);
        // A high surrogate followed by a low one joins into one code point, and the low unit is
        // consumed: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 2 < raw.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A high surrogate without its low one, whether at the end or before another unit, and any
        // low surrogate standing alone end here and throw.
        if (c >= 0xD800 && c < 0xE000)
            throw UsageError(path + ": broken UTF-16 text (a lone surrogate)");
        AppendUtf8(out, c);
    }
    return out;
}

std::vector<PlanRow> ParsePlan(std::string_view text, const std::string& path) {
    // Leading whitespace is skipped, and '[' or '{' means JSON while anything else means CSV; text
    // that is all blank goes to the CSV reader, which finds no row.
    std::size_t first = text.find_first_not_of(" \t\r\n");
    const bool json = first != std::string_view::npos && (text[first] == '[' || text[first] == '{');
    std::vector<PlanRow> rows = json ? ParseJsonPlan(text, path) : ParseCsvPlan(text, path);
    // Either reader may return no rows, and the empty plan is refused here; duplicates across all
    // rows are checked after that.
    if (rows.empty()) throw UsageError(path + ": the plan holds no module");
    CheckPlanRows(rows);
    return rows;
}

// waitsFor lists, for each row, the rows it waits on; order holds row indices to run, and cycle
// holds the rows on a ring of waits.
PlanOrder OrderPlan(const std::vector<PlanMove>& moves,
                    const std::function<bool(std::size_t, std::size_t)>& meet) {
    const std::size_t n = moves.size();
    PlanOrder out;
    out.waitsFor.resize(n);
    std::vector<std::vector<std::size_t>> before(n);  // rows that wait for row j
    std::vector<std::size_t> pending(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // A row whose to is 0 or equal to its from takes no new address, so it waits for nothing
        // and no row waits for it.
        if (moves[i].to == 0 || moves[i].to == moves[i].from) continue;
        for (std::size_t j = 0; j < n; ++j) {
            const bool leaves = moves[j].to != 0 && moves[j].to != moves[j].from;
            // Row i waits for every other row j that leaves the address i moves to, when meet, if
            // given, accepts the pair. If row 0 moves A to B and row 1 moves B to C, row 0 waits
            // for row 1 and the order is 1, 0.
            if (j == i || !leaves || moves[j].from != moves[i].to) continue;
            if (meet && !meet(i, j)) continue;
            out.waitsFor[i].push_back(j);
            before[j].push_back(i);
            ++pending[i];
        }
    }
    // Kahn's order, taking the first free row in plan order each time.
    std::set<std::size_t> free;
    // The set keeps free rows sorted, so the lowest free index goes first and plan order holds
    // wherever the waits allow.
    for (std::size_t i = 0; i < n; ++i)
        if (pending[i] == 0) free.insert(i);
    while (!free.empty()) {
        const std::size_t i = *free.begin();
        free.erase(free.begin());
        out.order.push_back(i);
        for (std::size_t k : before[i])
            if (--pending[k] == 0) free.insert(k);
    }
    // When every row has been placed there is no ring; otherwise the rows left are still waiting.
    if (out.order.size() == n) return out;
    // What is left waits in a ring, or waits for a ring: keep the rows on a ring.
    std::vector<bool> onRing(n, false);
    // Two rows that swap, A to B and B to A, wait for each other, so both stay pending and both go
    // into cycle. A row that only waits for a ring also stays pending but is not listed.
    for (std::size_t i = 0; i < n; ++i) {
        if (pending[i] == 0) continue;
        // Row i is on a ring when it can reach itself through waitsFor.
        std::vector<bool> seen(n, false);
        std::vector<std::size_t> stack(out.waitsFor[i].begin(), out.waitsFor[i].end());
        // A depth-first search from i's waits: seen keeps any row from being expanded twice, and
        // the search stops once it reaches i.
        while (!stack.empty() && !onRing[i]) {
            const std::size_t k = stack.back();
            stack.pop_back();
            if (k == i) onRing[i] = true;
            if (seen[k]) continue;
            seen[k] = true;
            stack.insert(stack.end(), out.waitsFor[k].begin(), out.waitsFor[k].end());
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (onRing[i]) out.cycle.push_back(i);
    // With a ring the order is emptied, so a caller gets either a full order or the ring rows,
    // never part of an order.
    out.order.clear();
    return out;
}

}  // namespace brenik
