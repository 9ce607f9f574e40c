// The device list's fleet rules without a toolkit: sorting, modules out of reach, free
// addresses for Move into this network…, Change selected modules… counting up, the boxes that
// ask first, and the export (the bytes brenikctl search --format csv --long writes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_encoding.h"
#include "lang/lang.h"
#include "ops/module_list_csv.h"
#include "params/field_table.h"
#include "protocol/encoding.h"
#include "window/fleet_rules.h"
#include "window/plan_model.h"

namespace brenik {
namespace {

// Dereferences the parsed result without a check, so only well-formed dotted addresses may be
// passed here.
IpField Ip(const char* text) {
    return *IpTextToBytes(text);
}

// A module as the device list holds it.
FoundDevice Module(const char* mac, const char* ip, const char* heardOn,
                   std::uint8_t version = 0x4D, const char* mask = "255.255.255.0",
                   const char* gateway = "0.0.0.0") {
    FoundDevice d;
    d.Decoded.Mac = *MacBytesFromText(mac);
    d.Decoded.Version = version;
    TModuleParams& p = d.Decoded.Params;
    p.ModuleIP = Ip(ip);
    p.Mask = Ip(mask);
    p.Gateway = Ip(gateway);
    p.DeIP = Ip("10.71.1.5");
    p.DePort = 8234;
    p.ModulePort = 20108;
    p.ModuleWork = 1;
    p.BaudRate = 115200;
    p.RS485 = true;
    p.RFC2217 = true;
    // LocalIp is the address of the card that heard the module; PeerIp is the address it answered
    // from, here always its own module IP.
    d.LocalIp = heardOn;
    d.PeerIp = ip;
    return d;
}

// The fixture points the language lookup at table_ and clears it in TearDown, so no later test
// keeps a pointer to a destroyed table.
class FleetRules : public ::testing::Test {
  protected:
    void SetUp() override {
        AddBuiltinTexts(table_);
        SetLanguageTable(&table_);
    }
    void TearDown() override { SetLanguageTable(nullptr); }
    // Flips the installed table's language, so hints and box texts built afterwards come out in
    // Chinese.
    void Chinese(bool on) { table_.IsChinese = on; }
    TLangList table_;
};

// Joins a plan row's edits as key=value, space-separated, in the row's own order, so each expected
// string checks both the values and their order.
std::string Edits(const PlanRow& r) {
    std::string s;
    for (const ParamEdit& e : r.edits)
        s += (s.empty() ? "" : " ") + std::string(e.field->jsonKey) + "=" + e.value;
    return s;
}

TEST_F(FleetRules, SortOrders) {
    // Arrival order; IP numerically (10.0.0.100 after 10.0.0.20), MAC as text, version.
    const std::vector<FoundDevice> rows = {
        Module("0242540000C3", "10.0.0.20", "10.0.0.1", 0x41),
        Module("0242540000A1", "10.0.0.100", "10.0.0.1", 0x4D),
        Module("0242540000B2", "10.0.0.3", "10.0.0.1", 0x40),
        Module("0242540000A0", "10.0.0.20", "10.0.0.1", 0x41),
    };
    struct Case {
        const char* name;
        std::vector<ListSort> clicks;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {"no header clicked: arrival", {}, {0, 1, 2, 3}},
        {"ip numerically, equal IPs in arrival order", {ListSort::Ip}, {2, 0, 3, 1}},
        {"ip clicked twice: descending", {ListSort::Ip, ListSort::Ip}, {1, 0, 3, 2}},
        {"mac", {ListSort::Mac}, {3, 1, 2, 0}},
        {"version", {ListSort::Version}, {2, 0, 3, 1}},
        {"another column after ip: ascending again",
         {ListSort::Ip, ListSort::Ip, ListSort::Mac},
         {3, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        ListOrder order;
        // Each click builds a new order from the previous one. A second click on the same column
        // reverses it, and a click on another column starts ascending again.
        for (ListSort s : c.clicks) order = ClickHeader(order, s);
        EXPECT_EQ(SortedRows(rows, order), c.order) << c.name;
    }
}

TEST_F(FleetRules, OutOfReach) {
    // The second card is a /16, wider than a module's /24 mask, which the third case uses to show
    // that the card's prefix decides.
    const std::vector<LocalSubnet> local = {{IpNumberOf(Ip("10.61.0.1")), 24},
                                            {IpNumberOf(Ip("192.168.0.1")), 16}};
    struct Case {
        const char* name;
        FoundDevice row;
        bool out;
        std::string hint;
    };
    const Case cases[] = {
        {"factory address heard by another network's card",
         Module("024254000001", "192.168.0.7", "10.61.0.1"), true,
         "192.168.0.7/24 is not in 10.61.0.1/24, the network of the card that heard it"},
        {"in the card's subnet", Module("024254000002", "10.61.0.77", "10.61.0.1"), false, ""},
        {"its own mask is wider than the card's: the card's decides",
         Module("024254000003", "192.169.0.9", "192.168.0.1", 0x4D, "255.0.0.0"), true,
         "192.169.0.9/8 is not in 192.168.0.1/16, the network of the card that heard it"},
        {"the card that heard it went away: nothing said",
         Module("024254000004", "172.16.0.9", "10.99.0.1"), false, ""},
    };
    for (const Case& c : cases) {
        const Reach r = ReachOf(c.row, local);
        EXPECT_EQ(r.outOfReach, c.out) << c.name;
        EXPECT_EQ(r.hint, c.hint) << c.name;
    }
    // Only the hint's wording follows the language; the addresses and prefixes in it are the same.
    Chinese(true);
    EXPECT_EQ(ReachOf(cases[0].row, local).hint,
              "192.168.0.7/24 不在 10.61.0.1/24 中（接收到它的网卡所在的网络）");
}

TEST_F(FleetRules, MoveIntoNetworkProposesFreeAddresses) {
    // The card 10.61.0.1/29 has hosts .1-.6: .2 and .3 are listed modules, .6 the gateway they
    // use. The two modules out of reach get .4 and .5, its mask and that gateway.
    const std::vector<LocalSubnet> local = {{IpNumberOf(Ip("10.61.0.1")), 29}};
    std::vector<FoundDevice> rows = {
        Module("024254000002", "10.61.0.2", "10.61.0.1", 0x4D, "255.255.255.248", "10.61.0.6"),
        Module("024254000007", "192.168.0.7", "10.61.0.1"),
        Module("024254000003", "10.61.0.3", "10.61.0.1", 0x4D, "255.255.255.248", "10.61.0.6"),
        Module("024254000008", "192.168.0.8", "10.61.0.1"),
    };
    struct Case {
        const char* name;
        std::vector<std::size_t> selected;
        std::vector<std::string> edits;
        std::string problem;
    };
    const Case cases[] = {
        {"two out of reach",
         {1, 3},
         {"module_ip=10.61.0.4 mask=255.255.255.248 gateway=10.61.0.6",
          "module_ip=10.61.0.5 mask=255.255.255.248 gateway=10.61.0.6"},
         ""},
        {"a row already in the network is left out",
         {0, 1},
         {"module_ip=10.61.0.4 mask=255.255.255.248 gateway=10.61.0.6"},
         ""},
        {"none out of reach",
         {0, 2},
         {},
         "every selected module is already in the network of the card that heard it"},
    };
    for (const Case& c : cases) {
        // Free addresses go to out-of-reach rows in selection order; rows already inside the
        // card's network take none and produce no plan row.
        const MovePlan plan = MoveIntoNetwork(rows, c.selected, local);
        EXPECT_EQ(plan.problem, c.problem) << c.name;
        ASSERT_EQ(plan.rows.size(), c.edits.size()) << c.name;
        for (std::size_t i = 0; i < c.edits.size(); ++i)
            EXPECT_EQ(Edits(plan.rows[i]), c.edits[i]) << c.name;
    }
    // Each row expects its module where the list saw it: one that moved meanwhile is refused.
    const MovePlan two = MoveIntoNetwork(rows, std::vector<std::size_t>{1, 3}, local);
    // The plan row keys on the MAC and records the address the list saw, so a module answering
    // elsewhere is not changed.
    EXPECT_EQ(two.rows.at(0).mac, "024254000007");
    EXPECT_EQ(two.rows.at(0).expectIp, "192.168.0.7");
    EXPECT_EQ(two.rows.at(1).expectIp, "192.168.0.8");
    // A third module out of reach finds no free address left; no gateway known: none written.
    rows.push_back(Module("024254000009", "192.168.0.9", "10.61.0.1"));
    // Three out-of-reach modules need three free addresses and the /29 has two, so the whole plan
    // is refused instead of being filled partly.
    EXPECT_EQ(MoveIntoNetwork(rows, std::vector<std::size_t>{1, 3, 4}, local).problem,
              "not enough free addresses in 10.61.0.1/29");
    const std::vector<FoundDevice> alone = {Module("024254000007", "192.168.0.7", "10.61.0.1")};
    // With no in-network module to copy a gateway from, only module_ip and mask are written, and
    // .2 is free because nothing listed holds it.
    EXPECT_EQ(Edits(MoveIntoNetwork(alone, std::vector<std::size_t>{0}, local).rows.at(0)),
              "module_ip=10.61.0.2 mask=255.255.255.248");
}

TEST_F(FleetRules, ChangeSelectedCountsUpInListOrder) {
    const std::vector<FoundDevice> rows = {
        Module("0242540000A1", "10.0.0.5", "10.0.0.1"),
        Module("0242540000A2", "10.0.0.6", "10.0.0.1"),
        Module("0242540000A3", "10.0.0.7", "10.0.0.1"),
    };
    // Plan rows follow this list order, not row indices, so row 2 takes the typed value and rows 0
    // and 1 the next ones.
    const std::vector<std::size_t> listOrder = {2, 0, 1};
    // The change fields start from the first listed module's values, all unchecked.
    auto fields = ChangeFields(rows[2].Decoded.Params);
    const auto set = [&](const char* key, const char* value, bool countUp) {
        for (FieldChange& f : fields)
            if (f.field->jsonKey == key) f = {f.field, true, value, countUp};
    };
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, const char*, bool>> changes;
        std::vector<std::string> edits;
        std::string problem;
    };
    const Case cases[] = {
        {"ip, port and id count up; the mask does not",
         {{"module_ip", "10.0.0.254", true},
          {"mask", "255.255.255.0", false},
          {"dest_port", "4001", true},
          {"id", "7", true}},
         {"module_ip=10.0.0.254 mask=255.255.255.0 dest_port=4001 id=7",
          "module_ip=10.0.0.255 mask=255.255.255.0 dest_port=4002 id=8",
          "module_ip=10.0.1.0 mask=255.255.255.0 dest_port=4003 id=9"},
         ""},
        {"unchecked fields keep each module's value",
         {{"baud_rate", "9600", false}},
         {"baud_rate=9600", "baud_rate=9600", "baud_rate=9600"},
         ""},
        {"nothing checked", {}, {}, "no field is checked to change"},
        {"one module IP for all three",
         {{"module_ip", "10.0.0.9", false}},
         {},
         "3 modules would take one module IP: check “count up”, or select one module"},
        {"a port past its range",
         {{"dest_port", "65534", true}},
         {},
         "dest_port counts up past its range"},
        {"an address past the last",
         {{"module_ip", "255.255.255.253", true}},
         {},
         "module_ip counts up past its range"},
        {"a bad value names its field",
         {{"module_ip", "10.0.0", false}},
         {},
         "module_ip: " + CheckParamValue(*FindFieldByJsonKey("module_ip"), "10.0.0")},
    };
    for (const Case& c : cases) {
        // Rebuilt per case so a field checked in an earlier case does not leak into this one.
        fields = ChangeFields(rows[2].Decoded.Params);
        for (const auto& [key, value, up] : c.changes) set(key, value, up);
        const ChangePlan plan = ChangeSelected(rows, listOrder, fields);
        EXPECT_EQ(plan.problem, c.problem) << c.name;
        ASSERT_EQ(plan.rows.size(), c.edits.size()) << c.name;
        for (std::size_t i = 0; i < c.edits.size(); ++i) {
            EXPECT_EQ(Edits(plan.rows[i]), c.edits[i]) << c.name;
            // Each plan row names the MAC of the list-order row it came from.
            EXPECT_EQ(plan.rows[i].mac, rows[listOrder[i]].Decoded.MacText()) << c.name;
        }
    }
    // A module heard through two cards has two rows: it gets one plan row.
    std::vector<FoundDevice> twice = rows;
    twice.push_back(Module("0242540000A1", "10.0.0.5", "10.0.1.1"));
    fields = ChangeFields(rows[0].Decoded.Params);
    set("module_ip", "10.0.0.50", true);
    // Index 3 repeats row 0's MAC. The duplicate takes no count, so the second plan row (row 1)
    // gets .51, not .52.
    const ChangePlan once = ChangeSelected(twice, std::vector<std::size_t>{0, 3, 1}, fields);
    ASSERT_EQ(once.rows.size(), 2u);
    EXPECT_EQ(Edits(once.rows[1]), "module_ip=10.0.0.51");
    // Only the three fields count up.
    int counting = 0;
    // Each true adds one, so exactly three entries of the field table may count up.
    for (const ParamField& f : kParamFields) counting += CanCountUp(f);
    EXPECT_EQ(counting, 3);
}

TEST_F(FleetRules, BoxesAskWithNoAsDefault) {
    const FoundDevice m = Module("0242540000A1", "10.0.0.5", "10.0.0.1");
    struct Case {
        const char* name;
        bool chinese;
        Confirmation box;
        std::string text, yes;
    };
    const Case cases[] = {
        {"factory reset, English",
         false,
         {},
         "Reset the module (MAC 0242540000A1, IP 10.0.0.5) to its factory settings? It will then "
         "take the address 192.168.0.7.",
         "&Yes"},
        {"factory reset, Chinese",
         true,
         {},
         "将模块（MAC 0242540000A1，IP 10.0.0.5）恢复出厂设置？之后它的地址为 192.168.0.7。",
         "是(&Y)"},
    };
    for (const Case& c : cases) {
        Chinese(c.chinese);
        // The text names the address the module takes after reset. The default button and the Y
        // accelerator are the same in both languages.
        const Confirmation box = ConfirmFactoryReset(m);
        EXPECT_EQ(box.text, c.text) << c.name;
        EXPECT_EQ(box.yes, c.yes) << c.name;
        EXPECT_TRUE(box.noIsDefault) << c.name;
        EXPECT_EQ(box.accelerator, 'Y') << c.name;
    }
    Chinese(false);
    // Both the address and the other host's description are inserted as given.
    EXPECT_EQ(ConfirmIpInUse("10.61.0.77", "MAC 52:54:00:12:34:56").text,
              "IP 10.61.0.77 is in use by another host (MAC 52:54:00:12:34:56). Set it anyway?");
}

TEST_F(FleetRules, ExportIsWhatSearchCsvLongWrites) {
    // One module heard through two cards (one row per MAC, both addresses), one through one;
    // the order is the command line's: IP numerically, then MAC.
    const std::vector<FoundDevice> rows = {
        Module("024254000A02", "10.71.1.100", "10.71.1.1"),
        Module("024254000A01", "10.71.1.21", "10.71.1.1"),
        Module("024254000A01", "10.71.1.21", "10.71.2.1"),
    };
    const std::string header =
        "ip,mac,version,local_ips,work_mode,module_port,module_ip,mask,gateway,baud_rate,parity,"
        "data_bits,stop_bits,dest_ip,dest_port,id,conn_send_id,data_with_id,rs485,rs422,reset,"
        "link,index,rfc2217\n";
    const std::string csv =
        header +
        "10.71.1.21,02:42:54:00:0A:01,4.13,10.71.1.1 10.71.2.1,tcp-client,20108,10.71.1.21,"
        "255.255.255.0,0.0.0.0,115200,none,8,1,10.71.1.5,8234,0,off,off,on,off,off,off,off,on\n"
        "10.71.1.100,02:42:54:00:0A:02,4.13,10.71.1.1,tcp-client,20108,10.71.1.100,"
        "255.255.255.0,0.0.0.0,115200,none,8,1,10.71.1.5,8234,0,off,off,on,off,off,off,off,on\n";
    EXPECT_EQ(ExportListCsv(rows), csv);

    // The Excel form: UTF-16 LE with its mark, tabs, CR LF; it reads back as the same plan.
    const std::string excel = ExportListExcel(rows);
    // FF FE is the UTF-16 little-endian byte-order mark, which is skipped before decoding.
    ASSERT_EQ(excel.substr(0, 2), "\xFF\xFE");
    std::string text;
    ASSERT_TRUE(DecodeText(std::string_view(excel).substr(2), TextEncoding::Utf16Le, text));
    std::string expected;
    // Mapping characters one by one is enough because no field value holds a comma or newline.
    for (char c : csv)
        expected += c == ','    ? std::string("\t")
                    : c == '\n' ? std::string("\r\n")
                                : std::string(1, c);
    EXPECT_EQ(text, expected);
    // Both forms are read under the same .csv name, so the reader must tell them apart by their
    // bytes.
    const PlanFileRead utf8 = ReadPlanFile(csv, "list.csv"),
                       utf16 = ReadPlanFile(excel, "list.csv");
    EXPECT_EQ(utf8.problem, "");
    EXPECT_EQ(utf16.problem, "");
    ASSERT_EQ(utf16.rows.size(), 2u);
    // Index 1 is the A02 module because the export sorted it after 10.71.1.21.
    EXPECT_EQ(utf16.rows[1].mac, "024254000A02");
    EXPECT_EQ(utf16.rows[1].expectIp, "10.71.1.100");
}

}  // namespace
}  // namespace brenik
