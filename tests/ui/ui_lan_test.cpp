// The window's network commands end to end, inside private network namespaces only: the
// window runs in the lab's tool namespace (its own address listing, port 1500) against
// simulated modules (brenik-sim) on two segments.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <set>

#include "lang/lang.h"
#include "protocol/frames.h"
#include "settings/ini_file.h"
#include "sim/sim_state.h"
#include "tests/support/net_lab.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace brenik;
using namespace brenik::ui;
using namespace brenik::test;

namespace {

const std::string kA1 = "024254000A01", kA2 = "024254000A02", kC1 = "024254000C01";
const QString kParamShown = QStringLiteral(
    "Parameters has updated to left form.After change Param,click 【Set selected item via Net】.");
const QString kNoSelected =
    QStringLiteral("No selected device, please search and choose one device first.");
const QString kSendFailure = QStringLiteral(
    "UDP send Failure，May be the local IP has changed, please click on the menu "
    "【Search】>【Refresh Local IP】.");
const QString kSearchHex = QStringLiteral(
    "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 "
    "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 ");

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString SendText(const std::string& local) {
    return QStringLiteral("【UDP Broadcast】\n") + Q(local) + QStringLiteral("→255.255.255.255\n") +
           kSearchHex;
}

std::optional<sim::ModuleState> SimModule(const std::string& stateFile, const std::string& mac) {
    return sim::ReadStateModule(stateFile, mac);
}

// The standard lab: the tool has 10.71.1.1 on segment 0 and 10.72.1.1 on segment 1; host a
// on segment 0 carries two modules, host b on segment 0 one module in a subnet the tool has
// no address in, host c on segment 1 one module.
class LanWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LANG", "en_US.UTF-8", 1);
        std::string why = NetLabUnavailableReason();
        if (!why.empty()) GTEST_SKIP() << "no private network lab: " << why;
        lab = std::make_unique<NetLab>(
            std::vector<std::string>{"10.71.1.1/24"}, std::vector<std::string>{"10.72.1.1/24"},
            std::vector<NetLab::HostSpec>{
                {'a', 0, "10.71.1.10/24"}, {'b', 0, "10.79.0.10/24"}, {'c', 1, "10.72.1.10/24"}});
        stateA = lab->StartSim('a', {"--count", "2", "--mac-base", kA1, "--ip-base", "10.71.1.100",
                                     "--restart-ms", "0", "--set-code", "777777"});
        lab->StartSim('b', {"--mac-base", "024254000B01", "--ip-base", "10.79.0.100"});
        stateC = lab->StartSim('c', {"--mac-base", kC1, "--ip-base", "10.72.1.100"});
        lab->EnterTool();
        StartWindow();
    }
    void StartWindow() {
        w.reset();
        w = std::make_unique<TestWindow>(folder.Slash());
        (*w)->SetNetOptions(EndpointSetOptions{});  // the window's own address list, port 1500
        (*w)->FormCreate();
        (*w)->show();
        ASSERT_NE((*w)->Net(), nullptr);
        ASSERT_TRUE(w->messages.empty());
    }
    void TearDown() override {
        w.reset();
        lab.reset();
        SetFilesFolder("");
    }

    Tfrm_Main& W() { return **w; }
    QTreeWidget* List() { return W().findChild<QTreeWidget*>(QStringLiteral("lv_NetDev")); }
    QPushButton* Button(const char* name) {
        return W().findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QAction* Item(const char* name) {
        for (QAction* a : W().findChildren<QAction*>())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }
    int RowOf(const std::string& mac) {
        for (int i = 0; i < W().RowCount(); ++i)
            if (W().RowMac(i) == mac) return i;
        return -1;
    }
    // Searches and waits for `rows` rows (and a moment for late ones).
    void Search(int rows) {
        Item("N7")->trigger();
        SpinUntil([&] { return W().RowCount() >= rows; }, 5000);
        SpinFor(200);
    }
    void ClickRow(int row) {
        QTreeWidgetItem* item = List()->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(item).center());
    }

    TempFolder folder;
    std::unique_ptr<NetLab> lab;
    std::unique_ptr<TestWindow> w;
    std::string stateA, stateC;
};

}  // namespace

TEST_F(LanWindowTest, SearchListsEveryModuleAndShowsTheFirst) {
    W().LogSet("old");
    W().HexSet("old");
    Item("N7")->trigger();  // Search via LAN
    // The search texts, in local-address order, before any reply.
    const QString sends = SendText("127.0.0.1") + QLatin1Char('\n') + SendText("10.71.1.1") +
                          QLatin1Char('\n') + SendText("10.72.1.1");
    EXPECT_EQ(W().HexText(), sends);
    EXPECT_EQ(W().LogText(), Q(LangText("lang_Ts_DidNotSearch")));
    ASSERT_TRUE(SpinUntil([&] { return W().RowCount() >= 4; }, 5000));
    SpinFor(200);

    // One row per module (each heard on one address), in arrival order.
    ASSERT_EQ(W().RowCount(), 4);
    std::map<std::string, std::string> ipByMac;
    for (int i = 0; i < 4; ++i) ipByMac[W().RowMac(i)] = W().RowIp(i);
    EXPECT_EQ(ipByMac, (std::map<std::string, std::string>{{kA1, "10.71.1.100"},
                                                           {kA2, "10.71.1.101"},
                                                           {"024254000B01", "10.79.0.100"},
                                                           {kC1, "10.72.1.100"}}));
    EXPECT_EQ(List()->topLevelItem(0)->text(2), QStringLiteral("4.13"));
    // The first reply filled the form and its row is selected.
    EXPECT_EQ(W().SelectedRow(), 0);
    EXPECT_EQ(W().LogText(), kParamShown);
    EXPECT_EQ(W().GetForm().ModuleIP, W().RowIp(0));
    // Every datagram is in the data-stream view: the sends first, then what came back (the
    // tool's own search requests too, with "←").
    const QString hex = W().HexText();
    EXPECT_TRUE(hex.startsWith(sends));
    EXPECT_TRUE(hex.contains(QStringLiteral("【UDP Receive】\n10.71.1.1←10.71.1.101\n")));
    EXPECT_TRUE(hex.contains(QStringLiteral("【UDP Receive】\n10.72.1.1←10.72.1.100\n")));
    EXPECT_TRUE(hex.contains(QStringLiteral("\n10.71.1.1←10.71.1.1\n") + kSearchHex));
    EXPECT_EQ(W().Net()->PeerIpValue("10.79.0.100"), "10.71.1.1");

    // Clicking another row shows that module's stored reply and sends nothing.
    const int other = RowOf(kC1) == 0 ? RowOf(kA2) : RowOf(kC1);
    W().LogSet("");
    ClickRow(other);
    EXPECT_EQ(W().SelectedRow(), other);
    EXPECT_EQ(W().LogText(), kParamShown);
    EXPECT_EQ(W().GetForm().ModuleIP, W().RowIp(other));
    EXPECT_EQ(W().HexText(), hex);

    // A second search starts again from an empty list.
    Search(4);
    EXPECT_EQ(W().RowCount(), 4);
    // PeerIpList: the four replies and the three search requests that came back.
    EXPECT_EQ(W().Net()->PeerIpList.size(), 7U);
}

TEST_F(LanWindowTest, SetFactoryResetAndSetWithoutSelection) {
    // The modules of host a take the set code kept in the settings file, which the window
    // reads once, at start-up.
    w.reset();
    TIniFile(folder.Slash() + "QeltCfg.ini").WriteString("System", "SetCode", "777777");
    StartWindow();
    Search(4);
    ASSERT_GE(RowOf(kA2), 0);
    ClickRow(RowOf(kA2));
    ParamForm f = W().GetForm();
    f.DePort = "4321";
    f.BaudRate = "9600";
    W().SetForm(f);

    Button("btn_NetSet")->click();
    EXPECT_EQ(W().LogText(), QStringLiteral("The param of Device which MAC is 024254000A02set "
                                            "OK,You can search for new setting later."));
    // One set frame, sent from the address that heard the module, shown after the send.
    const QStringList hex = W().HexText().split(QLatin1Char('\n'));
    ASSERT_EQ(hex.size(), 3);
    EXPECT_EQ(hex[0], QStringLiteral("【UDP Broadcast】"));
    EXPECT_EQ(hex[1], QStringLiteral("10.71.1.1→255.255.255.255"));
    EXPECT_EQ(hex[2].size(), 40 * 3);
    ASSERT_TRUE(SpinUntil([&] { return SimModule(stateA, kA2)->Params.DePort == 4321; }, 3000));
    EXPECT_EQ(SimModule(stateA, kA2)->Params.BaudRate, 9600u);
    EXPECT_EQ(SimModule(stateA, kA1)->Params.DePort, 8234);

    // Factory reset from the list's popup: the defaults in the form and in the module.
    Item("NetDefault")->trigger();
    EXPECT_EQ(W().GetForm(), LoadDefaultParams());
    EXPECT_EQ(W().LogText(), QStringLiteral("The param of Device which MAC is 024254000A02set "
                                            "OK,You can search for new setting later."));
    ASSERT_TRUE(SpinUntil([&] { return SimModule(stateA, kA2)->Params.DePort == 8234; }, 3000));
    EXPECT_EQ(SimModule(stateA, kA2)->Params, DefaultModuleParams());

    // Without a selected row nothing is sent.
    List()->clearSelection();
    W().HexSet("old");
    Item("SetTheParam")->trigger();
    EXPECT_EQ(W().LogText(), kNoSelected);
    EXPECT_EQ(W().HexText(), QString());
    Item("ReadTheParam")->trigger();
    EXPECT_EQ(W().LogText(), Q(LangText("lang_Hint_NetDev")));
}

TEST_F(LanWindowTest, InterfaceRemovedWhileRunningThenRefreshLocalIpRecovers) {
    Search(4);
    ASSERT_GE(RowOf(kC1), 0);
    ClickRow(RowOf(kC1));
    // Segment 1 goes away under the running window (a cable adapter pulled).
    ASSERT_EQ(lab->Run(lab->ToolNs(), {"ip", "link", "del", "t1"}), 0);

    // The set through the lost address fails; so does the search (at its third address).
    Button("btn_NetSet")->click();
    EXPECT_EQ(W().LogText(), kSendFailure);
    EXPECT_EQ(W().HexText(), QString());
    Button("btn_NetScan")->click();
    EXPECT_EQ(W().LogText(), kSendFailure);
    EXPECT_EQ(W().HexText(), SendText("127.0.0.1") + QLatin1Char('\n') + SendText("10.71.1.1") +
                                 QLatin1Char('\n') + SendText("10.72.1.1"));

    // Refresh Local IP lists the addresses that are left; the search works again.
    Item("N6")->trigger();
    EXPECT_EQ(W().LogText(),
              QStringLiteral("Available IP in the machine is as follows:\n127.0.0.1\n10.71.1.1\n"
                             "Click 【Search in LAN】, module in the same local will respond."));
    Search(3);
    EXPECT_EQ(W().LogText(), kParamShown);
    std::set<std::string> macs;
    for (int i = 0; i < W().RowCount(); ++i) macs.insert(W().RowMac(i));
    EXPECT_EQ(macs, (std::set<std::string>{kA1, kA2, "024254000B01"}));
    ClickRow(RowOf(kA1));
    Button("btn_NetSet")->click();
    EXPECT_EQ(W().LogText(), QStringLiteral("The param of Device which MAC is 024254000A01set "
                                            "OK,You can search for new setting later."));
}
