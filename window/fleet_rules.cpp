/*
 * Turns the scanned device rows into the values the window shows and the plans it runs. Sorting
 * returns index permutations rather than reordering rows. The reach test and Move into this
 * network read each row's module IP and the local address that heard it, matched against the
 * passed LocalSubnet list. Move and Change both collapse the selection to one row per MAC first,
 * build PlanRow entries through RowFor, and on the first failure fill problem and return no rows.
 * The Excel export reparses the CSV export instead of building its own cells.
 */
#include "window/fleet_rules.h"

#include <algorithm>
#include <map>

#include "core/text_encoding.h"
#include "lang/lang.h"
#include "ops/module_list_csv.h"
#include "params/field_table.h"
#include "protocol/encoding.h"
#include "window/fill_text.h"

namespace brenik {

namespace {

std::string Fill(std::string_view key, std::initializer_list<std::string> values) {
    return FillText(LangText(key), values);
}

// The ends are handled apart because shifting a 32-bit value by 32 is undefined: prefix 24 gives
// 0xFFFFFF00, 0 or less gives 0, and 32 or more gives all ones.
std::uint32_t MaskOf(int prefixBits) {
    return prefixBits <= 0 ? 0u : prefixBits >= 32 ? 0xFFFFFFFFu : ~0u << (32 - prefixBits);
}

std::uint32_t ModuleIp(const FoundDevice& d) {
    return IpNumberOf(d.Decoded.Params.ModuleIP);
}

std::optional<std::uint32_t> IpNumber(std::string_view text) {
    auto field = IpTextToBytes(text);
    if (!field) return std::nullopt;
    return IpNumberOf(*field);
}

// Matches the row's LocalIp exactly against each card's address. A LocalIp that does not parse, or
// no longer appears in local, gives nullptr: ReachOf treats that as in reach and MoveIntoNetwork
// as an error.
const LocalSubnet* CardOf(const FoundDevice& d, std::span<const LocalSubnet> local) {
    const auto card = IpNumber(d.LocalIp);
    if (!card) return nullptr;
    for (const LocalSubnet& s : local)
        if (s.address == *card) return &s;
    return nullptr;
}

// Both addresses are masked with the card's mask, so the module's own mask plays no part.
bool InSubnet(std::uint32_t ip, const LocalSubnet& s) {
    const std::uint32_t mask = MaskOf(s.prefixBits);
    return (ip & mask) == (s.address & mask);
}

// "where" of a row the window built, for the engine's messages.
std::string WindowRowWhere(std::size_t k) {
    // Rows are numbered from 1, like PlanRow::line.
    return "row " + std::to_string(k + 1);
}

PlanRow RowFor(const FoundDevice& d, std::size_t k) {
    PlanRow r;
    // line and where come from k, the row's position in the plan, not its index in the device
    // list.
    r.line = static_cast<int>(k + 1);
    r.where = WindowRowWhere(k);
    r.mac = d.Decoded.MacText();
    // The module must still answer where the list saw it: a module that moved meanwhile is
    // refused by the dry run rather than written blindly.
    r.expectIp = d.Decoded.IpText();
    return r;
}

// The selected rows, each module once (a module heard through two cards may have two rows).
std::vector<std::size_t> OncePerModule(std::span<const FoundDevice> rows,
                                       std::span<const std::size_t> selected) {
    std::vector<std::size_t> out;
    std::vector<std::string> macs;
    // Keeps the first selected row of each MAC in selection order and drops indices past the end
    // of rows.
    for (std::size_t i : selected) {
        if (i >= rows.size()) continue;
        const std::string mac = rows[i].Decoded.MacText();
        if (std::find(macs.begin(), macs.end(), mac) != macs.end()) continue;
        macs.push_back(mac);
        out.push_back(i);
    }
    return out;
}

}  // namespace

// ---- sorting ----

ListOrder ClickHeader(ListOrder now, ListSort column) {
    if (now.by == column) return {column, !now.descending};
    return {column, false};
}

std::vector<std::size_t> SortedRows(std::span<const FoundDevice> rows, ListOrder order) {
    std::vector<std::size_t> out(rows.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = i;
    // Arrival order is the rows' own order, so it needs no comparison, only a reversal when
    // descending.
    if (order.by == ListSort::Arrival) {
        if (order.descending) std::reverse(out.begin(), out.end());
        return out;
    }
    const auto less = [&](std::size_t a, std::size_t b) {
        const FoundDevice& x = rows[a];
        const FoundDevice& y = rows[b];
        switch (order.by) {
            case ListSort::Ip:
                return ModuleIp(x) < ModuleIp(y);
            case ListSort::Mac:
                return x.Decoded.MacText() < y.Decoded.MacText();
            case ListSort::Version:
                return x.Decoded.Version < y.Decoded.Version;
            case ListSort::Arrival:
                break;
        }
        return a < b;
    };
    // Descending swaps the arguments instead of negating the result, so equal keys still compare
    // false both ways and stable_sort keeps them in arrival order in either direction.
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        return order.descending ? less(b, a) : less(a, b);
    });
    return out;
}

// ---- out of reach ----

int PrefixOfMask(const IpField& mask) {
    std::uint32_t m = IpNumberOf(mask);
    int bits = 0;
    while (bits < 32 && (m & 0x80000000u) != 0) {
        ++bits;
        m <<= 1;
    }
    return bits;
}

std::string AddressWithPrefix(std::uint32_t address, int prefixBits) {
    return DottedIp(address) + "/" + std::to_string(prefixBits);
}

Reach ReachOf(const FoundDevice& row, std::span<const LocalSubnet> local) {
    const LocalSubnet* card = CardOf(row, local);
    // An unknown card, or a module inside the card's subnet, gives the default Reach with no hint.
    if (card == nullptr || InSubnet(ModuleIp(row), *card)) return {};
    // The module is shown with the prefix of its own mask, the card with its own prefix.
    return {true, Fill("lang_Fleet_OutOfReach",
                       {AddressWithPrefix(ModuleIp(row), PrefixOfMask(row.Decoded.Params.Mask)),
                        AddressWithPrefix(card->address, card->prefixBits)})};
}

// ---- Move into this network… ----

MovePlan MoveIntoNetwork(std::span<const FoundDevice> rows, std::span<const std::size_t> chosen,
                         std::span<const LocalSubnet> local) {
    MovePlan plan;
    const std::vector<std::size_t> selected = OncePerModule(rows, chosen);
    std::vector<std::uint32_t> held;
    // held starts with the IP of every listed row, not only the selected ones, and each chosen
    // address is appended, so no two moved modules get the same address.
    for (const FoundDevice& d : rows) held.push_back(ModuleIp(d));
    for (std::size_t k = 0; k < selected.size(); ++k) {
        const FoundDevice& d = rows[selected[k]];
        const LocalSubnet* card = CardOf(d, local);
        // A missing card aborts the whole plan, dropping the rows already built for earlier
        // modules.
        if (card == nullptr) {
            plan.rows.clear();
            plan.problem = Fill("lang_Move_NoCard", {d.Decoded.MacText(), d.LocalIp});
            return plan;
        }
        // Modules already inside get no row; if all of them are inside, the plan ends with
        // lang_Move_NoneOut.
        if (InSubnet(ModuleIp(d), *card)) continue;  // already in that network
        const std::uint32_t mask = MaskOf(card->prefixBits);
        const std::uint32_t network = card->address & mask, broadcast = network | ~mask;
        // The gateway most modules of that network, heard through that card, use.
        std::map<std::uint32_t, int> gateways;
        // Only rows heard through the same local address vote, and only when both their IP and
        // their gateway lie in the card's subnet and the gateway is neither the network nor the
        // broadcast address.
        for (const FoundDevice& o : rows) {
            const std::uint32_t gw = IpNumberOf(o.Decoded.Params.Gateway);
            if (o.LocalIp == d.LocalIp && InSubnet(ModuleIp(o), *card) && InSubnet(gw, *card) &&
                gw != network && gw != broadcast)
                ++gateways[gw];
        }
        std::optional<std::uint32_t> gateway;
        int most = 0;
        // The map runs in ascending address order and only a strictly higher count replaces the
        // choice, so a tie goes to the lowest gateway.
        for (const auto& [gw, n] : gateways)
            if (n > most) gateway = gw, most = n;
        std::optional<std::uint32_t> free;
        // Takes the lowest address not used by the card, the chosen gateway or any held address:
        // with the card at .1 and modules at .2 and .3, the module gets .4.
        for (std::uint32_t a = network + 1; a < broadcast; ++a) {
            if (a == card->address || (gateway && a == *gateway)) continue;
            if (std::find(held.begin(), held.end(), a) != held.end()) continue;
            free = a;
            break;
        }
        if (!free) {
            plan.rows.clear();
            plan.problem =
                Fill("lang_Move_NoFree", {AddressWithPrefix(card->address, card->prefixBits)});
            return plan;
        }
        held.push_back(*free);
        PlanRow r = RowFor(d, plan.rows.size());
        // Each row sets module_ip and the card's mask, and the gateway only when one was voted;
        // otherwise the module keeps its own.
        r.edits.push_back({FindFieldByJsonKey("module_ip"), DottedIp(*free)});
        r.edits.push_back({FindFieldByJsonKey("mask"), DottedIp(mask)});
        if (gateway) r.edits.push_back({FindFieldByJsonKey("gateway"), DottedIp(*gateway)});
        plan.rows.push_back(std::move(r));
    }
    if (plan.rows.empty()) plan.problem = LangText("lang_Move_NoneOut");
    return plan;
}

// ---- Change selected modules… ----

bool CanCountUp(const ParamField& f) {
    return f.jsonKey == "module_ip" || f.jsonKey == "dest_port" || f.jsonKey == "id";
}

// One entry per kParamFields row in table order, each unchecked and not counting up, seeded with
// the first module's value as FieldPlanText renders it.
std::vector<FieldChange> ChangeFields(const TModuleParams& first) {
    std::vector<FieldChange> out;
    for (const ParamField& f : kParamFields)
        out.push_back({&f, false, FieldPlanText(f, first), false});
    return out;
}

ChangePlan ChangeSelected(std::span<const FoundDevice> rows, std::span<const std::size_t> chosen,
                          std::span<const FieldChange> fields) {
    ChangePlan plan;
    const std::vector<std::size_t> selected = OncePerModule(rows, chosen);
    // refuse clears rows and returns a copy of plan, so every early return below hands back a
    // problem with no rows.
    const auto refuse = [&](std::string problem) {
        plan.rows.clear();
        plan.problem = std::move(problem);
        return plan;
    };
    bool any = false;
    // Every checked value is validated before any row is built; the first bad value ends the call.
    for (const FieldChange& c : fields) {
        if (!c.change) continue;
        any = true;
        if (std::string rule = CheckParamValue(*c.field, c.value); !rule.empty())
            return refuse(Fill("lang_Change_BadValue", {std::string(c.field->jsonKey), rule}));
    }
    if (!any) return refuse(LangText("lang_Change_Nothing"));
    // One module IP for several modules: two would answer at one address.
    for (const FieldChange& c : fields)
        if (c.change && c.field->jsonKey == "module_ip" && !c.countUp && selected.size() > 1)
            return refuse(Fill("lang_Change_SameIp", {std::to_string(selected.size())}));
    for (std::size_t k = 0; k < selected.size(); ++k) {
        PlanRow r = RowFor(rows[selected[k]], k);
        for (const FieldChange& c : fields) {
            if (!c.change) continue;
            std::string value = c.value;
            if (c.countUp && CanCountUp(*c.field) && k > 0) {
                const std::uint64_t step = k;
                if (c.field->kind == FieldKind::Ip) {
                    const std::uint64_t ip = *IpNumber(c.value) + step;
                    if (ip > 0xFFFFFFFEu)
                        return refuse(
                            Fill("lang_Change_CountPast", {std::string(c.field->jsonKey)}));
                    value = DottedIp(static_cast<std::uint32_t>(ip));
                } else {
                    // Numeric fields count up from the parsed value in 64 bits and are refused
                    // past the field's max.
                    const std::uint64_t n = std::stoull(c.value) + step;
                    if (n > c.field->max)
                        return refuse(
                            Fill("lang_Change_CountPast", {std::string(c.field->jsonKey)}));
                    value = std::to_string(n);
                }
            }
            r.edits.push_back({c.field, value});
        }
        plan.rows.push_back(std::move(r));
    }
    return plan;
}

// ---- the list's export ----

std::string ExportListCsv(std::span<const FoundDevice> rows) {
    // Merges rows by MAC: the first row seen becomes Last and the only entry in Variants. Every
    // row, the first included, adds one reply and adds its local address to HeardOn once.
    std::vector<HeardModule> modules;
    std::map<std::string, std::size_t> byMac;
    for (const FoundDevice& d : rows) {
        auto [it, fresh] = byMac.emplace(d.Decoded.MacText(), modules.size());
        if (fresh) {
            HeardModule m;
            m.Last = d;
            m.Variants.push_back(d.Decoded.Params);
            modules.push_back(std::move(m));
        }
        HeardModule& m = modules[it->second];
        ++m.Replies;
        if (std::find(m.HeardOn.begin(), m.HeardOn.end(), d.LocalIp) == m.HeardOn.end())
            m.HeardOn.push_back(d.LocalIp);
    }
    std::vector<const HeardModule*> list;
    for (const HeardModule& m : modules) list.push_back(&m);
    // Modules are ordered by IP as a number, with ties broken by MAC text.
    std::stable_sort(list.begin(), list.end(), [](const HeardModule* a, const HeardModule* b) {
        const auto x = IpNumberOf(a->Last.Decoded.Params.ModuleIP);
        const auto y = IpNumberOf(b->Last.Decoded.Params.ModuleIP);
        return x != y ? x < y : a->Mac() < b->Mac();
    });
    return ModuleListCsv(list, true);
}

std::string ExportListExcel(std::span<const FoundDevice> rows) {
    // The CSV's cells again, tab-separated: a cell that holds a tab or a quote is quoted.
    const std::string csv = ExportListCsv(rows);
    // quoted tracks whether the scan is inside a quoted CSV cell, where commas and newlines are
    // data and a doubled quote stands for one quote.
    std::string text, cell;
    bool quoted = false;
    const auto endCell = [&] {
        // A cell is requoted only if it holds a tab or a quote; a comma or newline taken from a
        // quoted CSV cell stays bare.
        if (cell.find_first_of("\t\"") != std::string::npos) {
            std::string q = "\"";
            for (char c : cell) q += c == '"' ? std::string("\"\"") : std::string(1, c);
            cell = q + "\"";
        }
        text += cell;
        cell.clear();
    };
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            endCell();
            text += '\t';
        } else if (c == '\n') {
            endCell();
            // Each LF of the CSV ends the cell and becomes CR LF.
            text += "\r\n";
        } else {
            cell += c;
        }
    }
    // A last line without a trailing newline still gets its final cell written.
    if (!cell.empty()) endCell();
    // The tab-separated text is encoded as UTF-16 little-endian with that encoding's byte-order
    // mark in front.
    return std::string(ByteOrderMark(TextEncoding::Utf16Le)) +
           EncodeText(text, TextEncoding::Utf16Le);
}

// ---- boxes that ask first ----

namespace {
// Every box shares the title and the Yes and No captions; noIsDefault and the Y accelerator keep
// their defaults.
Confirmation Box(std::string text) {
    return {LangText("lang_Confirm_Title"), std::move(text), LangText("lang_Confirm_Yes"),
            LangText("lang_Confirm_No")};
}
}  // namespace

// The address the module will take is the default text of the module_ip field in the parameter
// table.
Confirmation ConfirmFactoryReset(const FoundDevice& row) {
    return Box(
        Fill("lang_Confirm_Reset", {row.Decoded.MacText(), row.Decoded.IpText(),
                                    std::string(FindFieldByJsonKey("module_ip")->defaultText)}));
}

Confirmation ConfirmIpInUse(const std::string& newIp, const std::string& who) {
    return Box(Fill("lang_Confirm_IpInUse", {newIp, who}));
}

}  // namespace brenik
