/*
 * Tests turning module parameters into form texts and back. LoadDefaultParams and
 * DefaultModuleParams must both give the documented defaults, ShowParams renders parameters as
 * decimal texts and item indices, and ReadParamsFromControls validates a form and names the first
 * bad field, which FirstInvalidField must agree with. A field table ties each field's name,
 * command-line option and JSON key to one row, and a seeded random round trip checks that each row
 * reads and writes the right member.
 */
#include <gtest/gtest.h>

#include <functional>

#include "params/field_table.h"
#include "params/param_form.h"
#include "tests/protocol/test_util.h"

namespace brenik {
namespace {

// Choice fields hold indices into item lists, so their expected values are read through those
// lists.
TEST(LoadDefaultParams, DocumentedDefaults) {
    ParamForm f = LoadDefaultParams();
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

struct FormCase {
    const char* name;
    std::function<void(ParamForm&)> edit;
    bool ok;
    // Left empty for the cases that are valid.
    std::string_view failed = {};  // the field named as the first failure
};

TEST(ReadParamsFromControls, RulesTable) {
    // Limits shown here: ports run 0 to 65535, a baud rate must fit in 24 bits (16777216 is 2 to
    // the 24th), an empty ID is refused, an IP may end in a dot, and work mode accepts any byte
    // value while parity 5 is past its list.
    const FormCase cases[] = {
        {"defaults", [](ParamForm&) {}, true},
        {"dest port 65535", [](ParamForm& f) { f.DePort = "65535"; }, true},
        {"dest port 0", [](ParamForm& f) { f.DePort = "0"; }, true},
        {"dest port 65536", [](ParamForm& f) { f.DePort = "65536"; }, false, "DePort"},
        {"module port -1", [](ParamForm& f) { f.ModulePort = "-1"; }, false, "ModulePort"},
        {"module port text", [](ParamForm& f) { f.ModulePort = "abc"; }, false, "ModulePort"},
        {"baud 16777215", [](ParamForm& f) { f.BaudRate = "16777215"; }, true},
        {"baud 16777216", [](ParamForm& f) { f.BaudRate = "16777216"; }, false, "BaudRate"},
        {"baud with dot", [](ParamForm& f) { f.BaudRate = "9600."; }, false, "BaudRate"},
        {"empty id", [](ParamForm& f) { f.ID = ""; }, false, "ID"},
        {"id 65536", [](ParamForm& f) { f.ID = "65536"; }, false, "ID"},
        {"dest ip 256", [](ParamForm& f) { f.DeIP = "192.168.0.256"; }, false, "DeIP"},
        {"module ip trailing dot", [](ParamForm& f) { f.ModuleIP = "192.168.0.7."; }, true},
        {"mask empty", [](ParamForm& f) { f.Mask = ""; }, false, "Mask"},
        {"gateway abc", [](ParamForm& f) { f.Gateway = "abc"; }, false, "Gateway"},
        {"no work mode", [](ParamForm& f) { f.ModuleWork = kNoItem; }, false, "ModuleWork"},
        {"no parity item", [](ParamForm& f) { f.P = kNoItem; }, false, "P"},
        {"no data bits item", [](ParamForm& f) { f.D = kNoItem; }, false, "D"},
        {"no stop bits item", [](ParamForm& f) { f.S = kNoItem; }, false, "S"},
        {"work mode 255 (a byte a module may report)", [](ParamForm& f) { f.ModuleWork = 255; },
         true},
        {"work mode 256", [](ParamForm& f) { f.ModuleWork = 256; }, false, "ModuleWork"},
        {"parity 5", [](ParamForm& f) { f.P = 5; }, false, "P"},
        // Several bad fields: the first in block order is named.
        {"mask and dest ip", [](ParamForm& f) { f.Mask = "x", f.DeIP = "x"; }, false, "DeIP"},
        {"id and stop bits", [](ParamForm& f) { f.ID = "", f.S = 2; }, false, "S"},
        {"gateway and work mode", [](ParamForm& f) { f.ModuleWork = kNoItem, f.Gateway = ""; },
         false, "Gateway"},
        {"baud and module port", [](ParamForm& f) { f.BaudRate = "", f.ModulePort = ""; }, false,
         "ModulePort"},
    };
    // Each case starts from the defaults; failed must be null exactly when the read is ok.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamForm f = LoadDefaultParams();
        c.edit(f);
        const FormRead read = ReadParamsFromControls(f);
        EXPECT_EQ(read.ok(), c.ok);
        EXPECT_EQ(read.failed == nullptr, c.ok);
        EXPECT_EQ(read.failed ? read.failed->name : std::string_view{}, c.failed);
        EXPECT_EQ(FirstInvalidField(f), c.failed);
    }
}

// A work mode past its item list shows as no selection, so the form cannot be read until a mode is
// chosen; an index in range is kept.
TEST(ShowParams, OutOfListIndicesSelectNothing) {
    TModuleParams p = DefaultModuleParams();
    p.ModuleWork = 7;
    ParamForm f = ShowParams(p);
    EXPECT_EQ(f.ModuleWork, kNoItem);
    EXPECT_FALSE(ReadParamsFromControls(f).ok());  // the next set fails until a mode is chosen
    p.ModuleWork = 3;
    EXPECT_EQ(ShowParams(p).ModuleWork, 3);
}

// Numbers are shown without leading zeros, and showing the default parameters must equal the
// default form, tying the two default sources together.
TEST(ShowParams, DecimalTextsWithoutLeadingZeros) {
    TModuleParams p = DefaultModuleParams();
    p.ID = 258;
    p.DePort = 7;
    ParamForm f = ShowParams(p);
    EXPECT_EQ(f.ID, "258");
    EXPECT_EQ(f.DePort, "7");
    EXPECT_EQ(ShowParams(DefaultModuleParams()), LoadDefaultParams());
}

// A trailing dot on an IP text reads as the same parameter value as the text without it.
TEST(ReadParamsFromControls, TrailingDotGivesTheSameValue) {
    ParamForm a = LoadDefaultParams();
    ParamForm b = a;
    b.DeIP = "192.168.0.7.";
    a.DeIP = "192.168.0.7";
    EXPECT_EQ(ReadParamsFromControls(a).params, ReadParamsFromControls(b).params);
}

TEST(DefaultModuleParams, TheDocumentedDefaults) {
    EXPECT_EQ(DefaultModuleParams(), test::DocumentedDefaults());
}

// Every field goes through the table both ways: any valid parameter set survives being shown
// and read back (a row missing or pointing at the wrong member breaks this).
TEST(FieldTable, ShowAndReadKeepEveryValue) {
    // A fixed starting seed makes the 2000 random parameter sets the same on every run.
    std::uint32_t seed = 777;
    for (int i = 0; i < 2000; ++i) {
        const TModuleParams p = test::RandomValidParams(seed);
        ASSERT_EQ(ReadParamsFromControls(ShowParams(p)).params, p);
    }
}

// Each lookup must return the address of the table row itself; a key no row has gives nullptr.
TEST(FieldTable, RowsAreFoundByEveryName) {
    for (const ParamField& f : kParamFields) {
        EXPECT_EQ(FindFieldByName(f.name), &f);
        EXPECT_EQ(FindFieldByOption(f.cliOption), &f);
        EXPECT_EQ(FindFieldByJsonKey(f.jsonKey), &f);
    }
    EXPECT_EQ(FindFieldByJsonKey("flags"), nullptr);
}

// An index is kept only when 0 <= index < count; negatives and values at or past the count become
// kNoItem.
TEST(ItemIndexOrNone, Bounds) {
    EXPECT_EQ(ItemIndexOrNone(0, 4), 0);
    EXPECT_EQ(ItemIndexOrNone(3, 4), 3);
    EXPECT_EQ(ItemIndexOrNone(4, 4), kNoItem);
    EXPECT_EQ(ItemIndexOrNone(-1, 4), kNoItem);
    EXPECT_EQ(ItemIndexOrNone(9, 4), kNoItem);
}

}  // namespace
}  // namespace brenik
