// The presenter's serial commands with a closed component, over in-memory views: what every
// kind of received block does to the views, the form and the reply timer, the set frame's
// failures, a read without a port and the port list's close-up.
#include <gtest/gtest.h>

#include "present/main_presenter.h"
#include "protocol/frames.h"
#include "tests/serial/serial_test_support.h"
#include "tests/support/memory_controls.h"
#include "tests/support/presenter_rig.h"
#include "tests/support/serial_module.h"

namespace brenik {
namespace {

using namespace test;

// The window's pieces in memory, with a closed component.
struct SerialPresenter : ::testing::Test, BuiltinLanguage, PresenterRig {
    MainPresenter& ex = presenter;
    int textsSet = (ex.SetTexts(LanguageTable()), 0);
};
// One suite per presenter operation, all on the same fixture.
using ComReceive = SerialPresenter;
using ComSendSet = SerialPresenter;
using BeginComRead = SerialPresenter;
using ComListCloseUp = SerialPresenter;

TEST_F(ComReceive, EveryKindOfBlock) {
    TModuleParams other = DefaultModuleParams();
    other.ModuleIP = {9, 0, 0, 10};
    other.BaudRate = 9600;
    auto reply = EncodeComReadReply(other);
    Bytes good(reply.begin(), reply.end());
    Bytes badSum = good;
    badSum[30] = 0x01;  // byte 30 changed, checksum not
    auto setFrame = BuildComSetFrame(other);
    Bytes wrongHeader(good);
    wrongHeader[1] = kComSetCode;
    wrongHeader[31] = Sum8(wrongHeader, 2, 30);

    struct Case {
        const char* name;
        Bytes block;
        std::vector<std::string> log;  // after a starting "doing" line
        ComBlockKind kind;
        bool formFilled;
    } cases[] = {
        {"K", {0x4B}, {kDoing, "setup success"}, ComBlockKind::SetAck, false},
        {"KK", {0x4B, 0x4B}, {kDoing}, ComBlockKind::Other, false},
        {"other byte", {0x4C}, {kDoing}, ComBlockKind::Other, false},
        {"reply", good, {kComShown}, ComBlockKind::ReadReply, true},
        {"bad checksum", badSum, {kDoing, kHeadErr}, ComBlockKind::BadReply, false},
        {"55 BA header", wrongHeader, {kDoing, kHeadErr}, ComBlockKind::BadReply, false},
        {"33 bytes", Bytes(33, 0x55), {kDoing}, ComBlockKind::Other, false},
        {"set frame echo",
         Bytes(setFrame.begin(), setFrame.end()),
         {kDoing},
         ComBlockKind::Other,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.Form = LoadDefaultParams();
        views.Log = {kDoing};
        views.Hex = {"【COM Send】", "55 BC "};
        timer.Enable();
        ComBlock r = ex.ComReceive(c.block);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_FALSE(timer.IsEnabled());  // any block stops the reply timer
        EXPECT_EQ(views.LogLines(), c.log);
        ASSERT_EQ(views.HexLines().size(), 4u);
        EXPECT_EQ(views.HexLines()[2], "【COM Receive】");
        EXPECT_EQ(views.HexLines()[3], BytesToHexText(c.block));
        EXPECT_EQ(form.Form, c.formFilled ? ShowParams(other) : LoadDefaultParams());
        if (c.formFilled) {
            EXPECT_EQ(r.params, other);
        }
    }
}

TEST_F(ComSendSet, SetFrameBuildAndSendFailures) {
    // Not open: the frame is built (the empty ID becomes "0" in the form), the send fails.
    form.Form.ID = "";
    views.Hex = {"earlier"};
    ex.ComSendSet();
    EXPECT_EQ(form.Form.ID, "0");
    EXPECT_EQ(views.LogLines(), std::vector<std::string>{kComSendFailure});
    EXPECT_EQ(views.HexLines(), std::vector<std::string>{"earlier"});

    // A value that does not convert: the failure line only, nothing sent.
    views.Log.clear();
    form.Form.DePort = "65536";
    ex.ComSendSet();
    EXPECT_EQ(views.LogLines(), std::vector<std::string>{kComParamFailure});
}

TEST_F(BeginComRead, ReadWithoutPortLogsThreeLinesInOrder) {
    // The drop-down was opened on a machine without ports: nothing in the list or selected.
    ports.ClearItems();
    views.Hex = {"earlier"};
    EXPECT_FALSE(ex.BeginComRead());  // nothing left: no reply to wait for
    EXPECT_FALSE(ex.ComOpened());
    ASSERT_TRUE(ex.LastOpenFailure().has_value());
    EXPECT_EQ(ex.LastOpenFailure()->text, "Error opening serial port");
    EXPECT_FALSE(timer.IsEnabled());
    loop.RunFor(kComWaitMs);
    ex.CloseComCommand();
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(views.LogLines(), (std::vector<std::string>{kDoing, kComIsNo, kComSendFailure}));
    EXPECT_EQ(views.HexLines(), std::vector<std::string>{"earlier"});
}

TEST_F(ComListCloseUp, CloseUpSelectsFirstPort) {
    ports.Entries = {"ttyUSB1", "ttyUSB0"};
    ports.Selected = -1;
    ex.ComListCloseUp();
    EXPECT_EQ(ports.SelectedText(), "ttyUSB1");
    ports.Selected = 1;
    ex.ComListCloseUp();
    EXPECT_EQ(ports.SelectedText(), "ttyUSB0");
}

}  // namespace
}  // namespace brenik
