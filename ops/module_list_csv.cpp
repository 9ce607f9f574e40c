/*
 * Turns a search's modules into CSV text: a fixed header of six columns, in long form followed by
 * every other parameter field, then one line per module built from its latest reply, with the
 * local addresses that heard it joined by spaces into one cell.
 */
#include "ops/module_list_csv.h"

#include "ops/param_values.h"
#include "params/field_table.h"

namespace brenik {

// A colon goes before every even index but the first: "02425400A001" gives 02:42:54:00:A0:01.
std::string ColonMac(const std::string& mac) {
    std::string out;
    for (std::size_t i = 0; i < mac.size(); ++i)
        out += (i != 0 && i % 2 == 0 ? ":" : "") + mac.substr(i, 1);
    return out;
}

std::string CsvCell(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string ModuleListCsv(const std::vector<const HeardModule*>& modules, bool longForm) {
    // work_mode and module_port already have fixed columns, so the long form skips them and each
    // field appears in one column only.
    const auto listed = [](const ParamField& f) {
        return f.jsonKey != "work_mode" && f.jsonKey != "module_port";
    };
    std::string out = "ip,mac,version,local_ips,work_mode,module_port";
    if (longForm)
        for (const ParamField& f : kParamFields)
            if (listed(f)) out += "," + std::string(f.jsonKey);
    out += "\n";
    for (const HeardModule* m : modules) {
        const TModuleParams& p = m->Last.Decoded.Params;
        std::string heard;
        for (std::size_t i = 0; i < m->HeardOn.size(); ++i) heard += (i ? " " : "") + m->HeardOn[i];
        out += m->Ip() + "," + ColonMac(m->Mac()) + "," + m->Last.Decoded.VersionText() + "," +
               CsvCell(heard) + "," + CsvCell(FieldPlanText(*FindFieldByJsonKey("work_mode"), p)) +
               "," + std::to_string(p.ModulePort);
        if (longForm)
            for (const ParamField& f : kParamFields)
                if (listed(f)) out += "," + CsvCell(FieldPlanText(f, p));
        out += "\n";
    }
    return out;
}

}  // namespace brenik
