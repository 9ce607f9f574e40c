/*
 * Checks the parameter form that stands between the user and a TModuleParams. LoadDefaultParams
 * fills in the default form texts and list indices. ReadParamsFromControls and FirstInvalidField
 * judge an edited form, and the two must agree. ShowParams turns stored parameters back into a
 * form, and ItemIndexOrNone decides which list indices can be shown. Each table case starts from
 * the defaults and changes one field, so a failing case points at that field alone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "protocol/params.h"

namespace brenik {
namespace {

TEST(LoadDefaultParams, DocumentedDefaults) {
    ParamForm f = LoadDefaultParams();
    // ModuleWork, P, D and S hold indices into the item lists, so each check goes through its list
    // to the text a user sees.
    EXPECT_EQ(kWorkModeItems[static_cast<std::size_t>(f.ModuleWork)], "TCP Client");
    EXPECT_EQ(f.ModuleIP, "192.168.0.7");
    EXPECT_EQ(f.Mask, "255.255.255.0");
    EXPECT_EQ(f.Gateway, "192.168.0.201");
    EXPECT_EQ(f.BaudRate, "115200");
    EXPECT_EQ(kParityItems[static_cast<std::size_t>(f.P)], "NONE");
    EXPECT_EQ(kDataBitsItems[static_cast<std::size_t>(f.D)], "8");
    EXPECT_EQ(kStopBitsItems[static_cast<std::size_t>(f.S)], "1");
    EXPECT_EQ(f.ModulePort, "20108");
    EXPECT_EQ(f.DeIP, "192.168.0.201");
    EXPECT_EQ(f.DePort, "8234");
    EXPECT_EQ(f.ID, "0");
    EXPECT_TRUE(f.RS485 && f.RFC2217);
    EXPECT_FALSE(f.ConnSendId || f.DataWithId || f.RS422 || f.Reset || f.Link || f.Index);
}

// `edit` changes one field of a default form; `ok` says whether the edited form must be accepted.
struct FormCase {
    const char* name;
    std::function<void(ParamForm&)> edit;
    bool ok;
};

// The cases sit on the edges of each range. A destination port of 65535 passes and 65536 fails. A
// baud rate of 16777215, the largest 24-bit value, passes and 16777216 fails. An octet of 256
// fails, while a trailing dot after the fourth octet is accepted.
TEST(ReadParamsFromControls, RulesTable) {
    const FormCase cases[] = {
        {"defaults", [](ParamForm&) {}, true},
        {"dest port 65535", [](ParamForm& f) { f.DePort = "65535"; }, true},
        {"dest port 0", [](ParamForm& f) { f.DePort = "0"; }, true},
        {"dest port 65536", [](ParamForm& f) { f.DePort = "65536"; }, false},
        {"module port -1", [](ParamForm& f) { f.ModulePort = "-1"; }, false},
        {"module port text", [](ParamForm& f) { f.ModulePort = "abc"; }, false},
        {"baud 16777215", [](ParamForm& f) { f.BaudRate = "16777215"; }, true},
        {"baud 16777216", [](ParamForm& f) { f.BaudRate = "16777216"; }, false},
        {"baud with dot", [](ParamForm& f) { f.BaudRate = "9600."; }, false},
        {"empty id", [](ParamForm& f) { f.ID = ""; }, false},
        {"id 65536", [](ParamForm& f) { f.ID = "65536"; }, false},
        {"dest ip 256", [](ParamForm& f) { f.DeIP = "192.168.0.256"; }, false},
        {"module ip trailing dot", [](ParamForm& f) { f.ModuleIP = "192.168.0.7."; }, true},
        {"mask empty", [](ParamForm& f) { f.Mask = ""; }, false},
        {"gateway abc", [](ParamForm& f) { f.Gateway = "abc"; }, false},
        {"no work mode", [](ParamForm& f) { f.ModuleWork = kNoItem; }, false},
        {"no parity item", [](ParamForm& f) { f.P = kNoItem; }, false},
        {"no data bits item", [](ParamForm& f) { f.D = kNoItem; }, false},
        {"no stop bits item", [](ParamForm& f) { f.S = kNoItem; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default form for each case, so no edit carries over into the next case.
        ParamForm f = LoadDefaultParams();
        c.edit(f);
        EXPECT_EQ(ReadParamsFromControls(f).has_value(), c.ok);
        // An empty FirstInvalidField result must mean exactly that ReadParamsFromControls returns
        // a value.
        EXPECT_EQ(FirstInvalidField(f).empty(), c.ok);
    }
}

// A stored index outside its list, such as work mode 7, shows as kNoItem rather than as some
// entry. An index inside the list, such as 3, is kept.
TEST(ShowParams, OutOfListIndicesSelectNothing) {
    TModuleParams p = DefaultModuleParams();
    p.ModuleWork = 7;
    ParamForm f = ShowParams(p);
    EXPECT_EQ(f.ModuleWork, kNoItem);
    EXPECT_FALSE(ReadParamsFromControls(f));  // the next set fails until a mode is chosen
    p.ModuleWork = 3;
    EXPECT_EQ(ShowParams(p).ModuleWork, 3);
}

// Numbers are shown in plain decimal: ID 258 gives "258" and port 7 gives "7".
TEST(ShowParams, DecimalTextsWithoutLeadingZeros) {
    TModuleParams p = DefaultModuleParams();
    p.ID = 258;
    p.DePort = 7;
    ParamForm f = ShowParams(p);
    EXPECT_EQ(f.ID, "258");
    EXPECT_EQ(f.DePort, "7");
    // Showing the default parameters must give back exactly the default form.
    EXPECT_EQ(ShowParams(DefaultModuleParams()), LoadDefaultParams());
}

// With 4 items, only 0 to 3 are valid. Index 4, -1 and 9 all give kNoItem.
TEST(ItemIndexOrNone, Bounds) {
    EXPECT_EQ(ItemIndexOrNone(0, 4), 0);
    EXPECT_EQ(ItemIndexOrNone(3, 4), 3);
    EXPECT_EQ(ItemIndexOrNone(4, 4), kNoItem);
    EXPECT_EQ(ItemIndexOrNone(-1, 4), kNoItem);
    EXPECT_EQ(ItemIndexOrNone(9, 4), kNoItem);
}

}  // namespace
}  // namespace brenik
