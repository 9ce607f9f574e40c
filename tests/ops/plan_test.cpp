// Plans as files: what search --format csv writes reads back as a plan, in the forms
// spreadsheet programs save; the order of rows that move IPs among their own modules; the
// values no module should be given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/args.h"
#include "ops/param_values.h"
#include "ops/plan.h"
#include "params/param_form.h"

namespace brenik {
namespace {

// Widens ASCII text to UTF-16 behind a byte-order mark by pairing each char with a zero byte, the
// zero after it for little endian and before it for big endian; "ab" little endian becomes FF FE
// 'a' 00 'b' 00.
std::string Utf16(const std::string& ascii, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        if (littleEndian) {
            out.push_back(c);
            out.push_back('\0');
        } else {
            out.push_back('\0');
            out.push_back(c);
        }
    }
    return out;
}

// Joins the row's edits as "key=value " with a space after each pair, so a search for one whole
// pair cannot match a longer value that starts the same way.
std::string EditsText(const PlanRow& row) {
    std::string s;
    for (const ParamEdit& e : row.edits) s += std::string(e.field->jsonKey) + "=" + e.value + " ";
    return s;
}

// An export of search --format csv --long, edited, and the same plan as spreadsheets save it.
TEST(Plan, AnExportIsAPlanInEverySavedForm) {
    // Of these 24 columns, ip, mac and version fill the row's mac, expectIp and expectVersion, and
    // the test expects 20 edits from the rest; the local_ips value holds a space, not a comma, so
    // the separator swaps below leave it one cell.
    const std::string exported =
        "ip,mac,version,local_ips,work_mode,module_port,module_ip,mask,gateway,baud_rate,parity,"
        "data_bits,stop_bits,dest_ip,dest_port,id,conn_send_id,data_with_id,rs485,rs422,reset,"
        "link,index,rfc2217\n"
        "10.71.1.21,02:42:54:00:0A:01,4.13,10.71.1.1 10.71.2.1,tcp-client,20108,10.71.1.26,"
        "255.255.255.0,10.71.1.254,115200,none,8,1,10.71.1.5,8234,0,off,off,on,off,off,off,off,"
        "on\n";
    auto semicolons = exported;
    for (char& c : semicolons)
        if (c == ',') c = ';';
    std::string crlf;
    for (char c : exported) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Built from the CRLF text, so the tab form has CRLF line ends as well.
    auto tabs = crlf;
    for (char& c : tabs)
        if (c == ',') c = '\t';
    // The two lines hold 23 commas each, 46 in all, halved to 23: one empty row as wide as the
    // header.
    const std::string emptyRow(
        static_cast<std::size_t>(std::count(exported.begin(), exported.end(), ',') / 2), ',');
    struct Form {
        const char* name;
        std::string bytes;
    };
    // Every form must read back as the same single row; the last-but-one form checks that rows
    // with no values are skipped instead of being read as modules.
    const Form forms[] = {
        {"as exported", exported},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + exported},
        {"UTF-16 little endian", Utf16(crlf, true)},
        {"UTF-16 big endian", Utf16(exported, false)},
        {"semicolons and CRLF", semicolons},
        {"UTF-16 with tabs, as a spreadsheet saves Unicode text", Utf16(tabs, true)},
        {"empty spreadsheet rows after the module's", exported + emptyRow + "\r\n,,\n"},
        {"upper-case header",
         [&] {
             std::string s = exported;
             // Replaces the first six characters, "ip,mac", so header names are matched without
             // regard to case.
             s.replace(0, 6, "IP,MAC");
             return s;
         }()},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        const auto rows = ParsePlan(PlanTextAsUtf8(f.bytes, "plan.csv"), "plan.csv");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].mac, "024254000A01");
        EXPECT_EQ(rows[0].expectIp, "10.71.1.21");
        EXPECT_EQ(rows[0].expectVersion, "4.13");
        EXPECT_EQ(rows[0].where, "plan.csv:2");
        EXPECT_EQ(rows[0].edits.size(), 20u);
        const std::string edits = EditsText(rows[0]);
        EXPECT_NE(edits.find("work_mode=tcp-client "), std::string::npos) << edits;
        EXPECT_NE(edits.find("module_ip=10.71.1.26 "), std::string::npos) << edits;
        EXPECT_NE(edits.find("parity=none "), std::string::npos) << edits;
    }
    // The window's texts of a choice are read too (older exports wrote them).
    const auto rows = ParsePlan("mac,work_mode,parity\n024254000A01,TCP Client,NONE\n", "p.csv");
    // The choice texts are kept in the edit value exactly as written, case and space included.
    EXPECT_EQ(EditsText(rows[0]), "work_mode=TCP Client parity=NONE ");
    // A UTF-16 mark followed by an odd number of bytes is refused, and so is a lone high surrogate
    // (D800, given little endian).
    EXPECT_THROW(PlanTextAsUtf8("\xFF\xFE"
                                "a",
                                "odd.csv"),
                 UsageError);
    EXPECT_THROW(PlanTextAsUtf8(std::string("\xFF\xFE\x00\xD8", 4), "lone.csv"), UsageError);
}

// Rows in the order in which no row takes an IP that a row carried out later still holds.
TEST(Plan, RowsThatMoveIpsAmongThemselvesAreOrdered) {
    struct Case {
        const char* name;
        std::vector<PlanMove> moves;
        std::vector<std::size_t> order;
        std::vector<std::size_t> cycle;
    };
    // Moves are pairs of old and new IP, with 0 for no new IP; order lists plan positions and
    // stays empty when a cycle exists. Shift by one: row 2 targets the free 24 and goes first,
    // then row 1 once 23 is left, then row 0. In the ring case the free row 1 gets no order
    // either: any cycle empties the whole order.
    const Case cases[] = {
        {"independent rows keep plan order", {{21, 31}, {22, 32}, {23, 0}}, {0, 1, 2}, {}},
        {"shift up by one: last first", {{21, 22}, {22, 23}, {23, 24}}, {2, 1, 0}, {}},
        {"shift by five over thirty rows keeps no one waiting on a free IP",
         {{21, 26}, {22, 27}, {26, 31}},
         {1, 2, 0},
         {}},
        {"a row onto an IP of a row that keeps it does not wait", {{21, 22}, {22, 0}}, {0, 1}, {}},
        {"swap", {{21, 22}, {22, 21}}, {}, {0, 1}},
        {"ring of three beside a free row",
         {{21, 22}, {40, 41}, {22, 23}, {23, 21}},
         {},
         {0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanOrder o = OrderPlan(c.moves);
        EXPECT_EQ(o.order, c.order);
        EXPECT_EQ(o.cycle, c.cycle);
    }
}

// Values refused before anything is sent, and what depends on the module's own subnet.
TEST(Plan, ValuesNoModuleShouldBeGiven) {
    // Builds a list of one edit for the field with that JSON key.
    auto edits = [](const char* key, const char* value) {
        return ParamEdits{{FindFieldByJsonKey(key), value}};
    };
    struct Refused {
        const char* key;
        const char* value;
        const char* says;
    };
    const Refused refused[] = {
        {"baud_rate", "0", "needs a rate above 0"},
        {"baud_rate", "12345", "not a rate serial lines use"},
        {"module_ip", "0.0.0.0", "is no address"},
        {"module_ip", "255.255.255.255", "the broadcast address"},
        {"module_ip", "127.0.0.5", "a loopback address"},
        {"module_ip", "224.0.0.1", "a multicast address"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.value);
        try {
            // With false as the second argument a rate outside the usual list is refused; passing
            // true lets such a rate through, but never a rate of 0.
            RefuseInsaneEdits(edits(r.key, r.value), false, "plan.csv:3");
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
            // rfind at position 0 checks that the message starts with the location prefix.
            EXPECT_EQ(std::string(e.what()).rfind("plan.csv:3: ", 0), 0u) << e.what();
        }
    }
    EXPECT_NO_THROW(RefuseInsaneEdits(edits("baud_rate", "12345"), true, ""));
    EXPECT_NO_THROW(RefuseInsaneEdits(edits("baud_rate", "921600"), false, ""));
    EXPECT_THROW(RefuseInsaneEdits(edits("baud_rate", "0"), true, ""), UsageError);
    // A value the module already holds is no change: an exported plan repeats it.
    TModuleParams odd = DefaultModuleParams();
    odd.BaudRate = 12345;
    EXPECT_NO_THROW(RefuseInsaneEdits(edits("baud_rate", "12345"), false, "", &odd));
    EXPECT_THROW(RefuseInsaneEdits(edits("baud_rate", "12346"), false, "", &odd), UsageError);

    const std::vector<LocalSubnet> local = {{0x0A470101, 24}};  // 10.71.1.1/24
    struct Case {
        const char* name;
        ParamEdits edits;
        std::string error;     // part of it; empty: none
        std::string warnings;  // parts, joined
    };
    const Case cases[] = {
        {"network address", edits("module_ip", "10.71.1.0"), "network address of its subnet", ""},
        {"broadcast address", edits("module_ip", "10.71.1.255"), "broadcast address of its", ""},
        {"a /16 mask makes .255 a host",
         {{FindFieldByJsonKey("module_ip"), "10.71.1.255"},
          {FindFieldByJsonKey("mask"), "255.255.0.0"},
          {FindFieldByJsonKey("gateway"), "10.71.0.1"}},
         "",
         ""},
        {"gateway elsewhere", edits("gateway", "10.9.0.1"), "", "gateway 10.9.0.1 is outside"},
        {"module IP off every local subnet",
         {{FindFieldByJsonKey("module_ip"), "10.80.0.7"},
          {FindFieldByJsonKey("gateway"), "10.80.0.1"}},
         "",
         "lies outside every subnet of this machine"},
        {"no address field edited", edits("dest_port", "4001"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TModuleParams p = DefaultModuleParams();
        // The base puts the module at .20 and its gateway at .254 inside the local /24, so only
        // the case's own edits can raise an error or a warning.
        p = ApplyEdits({{FindFieldByJsonKey("module_ip"), "10.71.1.20"},
                        {FindFieldByJsonKey("gateway"), "10.71.1.254"}},
                       p);
        // The check gets both the edits and the parameters after them: it reports one error string
        // and a list of warnings.
        const AddressCheck a = CheckAddresses(c.edits, ApplyEdits(c.edits, p), local);
        if (c.error.empty())
            EXPECT_EQ(a.error, "");
        else
            EXPECT_NE(a.error.find(c.error), std::string::npos) << a.error;
        std::string warnings;
        for (const auto& w : a.warnings) warnings += w;
        if (c.warnings.empty())
            EXPECT_EQ(warnings, "");
        else
            EXPECT_NE(warnings.find(c.warnings), std::string::npos) << warnings;
    }
}

}  // namespace
}  // namespace brenik
