// The window's handlers that need no module: key filters, the work mode, the port list's
// drop-down, the network commands without a selection or without a search object, Refresh
// Local IP, the menu's error handling, help labels and the copy label.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "lang/lang.h"
#include "present/main_presenter.h"
#include "ui/main_window.h"
#include "ui/web_address.h"
#include "ui_test_support.h"

using namespace brenik;
using namespace brenik::ui;
using namespace brenik::test;

namespace {

const QString kHintNetDev =
    QStringLiteral("Click device can read the parameters, right-click Device list show more");
const QString kNoSelected =
    QStringLiteral("No selected device, please search and choose one device first.");
const QString kSendFailure = QStringLiteral(
    "UDP send Failure，May be the local IP has changed, please click on the menu "
    "【Search】>【Refresh Local IP】.");
const QString kLoopbackOnly = QStringLiteral("No available IP，Operate via Net is unable.");

template <typename T = QWidget>
T* Find(Tfrm_Main& w, const char* name) {
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QAction* Item(Tfrm_Main& w, const char* name) {
    for (QAction* a : w.findChildren<QAction*>())
        if (a->objectName() == QLatin1String(name)) return a;
    ADD_FAILURE() << "no item " << name;
    return nullptr;
}

class CommandsTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("LANG", "en_US.UTF-8", 1); }
    void TearDown() override {
        SetFilesFolder("");
        SetUrlOpener(nullptr);
    }
    TempFolder folder;
};

}  // namespace

TEST_F(CommandsTest, KeyFiltersTakeOnlyTheirCharacters) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();
    struct Case {
        const char* edit;
        const char* typed;
        const char* kept;
    } cases[] = {
        // Digits and "." only; letters and "/" are refused.
        {"edt_BaudRate", "9a6.0/0", "96.00"},
        {"edt_ModulePort", "4x0-01", "4001"},
        {"edt_DePort", " 80 ", "80"},
        {"edt_ID", "1.2b", "1.2"},
        // Everything from "." to "9": "/" passes too.
        {"edt_ModuleIP", "10/1.a2", "10/1.2"},
        {"edt_Mask", "255,255", "255255"},
        {"edt_Gateway", "1:2", "12"},
        {"edt_DeIP", "Z8.8", "8.8"},
    };
    for (const Case& c : cases) {
        auto* e = Find<QLineEdit>(*w, c.edit);
        e->clear();
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        EXPECT_EQ(e->text(), QString::fromLatin1(c.kept)) << c.edit;
    }
    // Editing keys still work.
    auto* baud = Find<QLineEdit>(*w, "edt_BaudRate");
    QTest::keyClick(baud, Qt::Key_Backspace);
    EXPECT_EQ(baud->text(), QStringLiteral("96.0"));
}

TEST_F(CommandsTest, WorkModeChosenByTheUserEnablesTheDestination) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();
    auto* mode = Find<QComboBox>(*w, "cbb_ModuleWork");
    const char* dest[] = {"edt_DeIP", "edt_DePort", "lbl_DeIP", "lbl_DePort"};
    auto destEnabled = [&](bool on) {
        for (const char* d : dest) EXPECT_EQ(Find(*w, d)->isEnabled(), on) << d;
    };
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_End);  // "TCP Server"
    EXPECT_EQ(mode->currentIndex(), 3);
    destEnabled(false);
    QTest::keyClick(mode, Qt::Key_Up);  // "UDP Server"
    destEnabled(false);
    QTest::keyClick(mode, Qt::Key_Up);  // "TCP Client"
    destEnabled(true);
    QTest::keyClick(mode, Qt::Key_End);
    QTest::keyClick(mode, Qt::Key_Home);  // "UDP Mode"
    EXPECT_EQ(mode->currentIndex(), 0);
    destEnabled(true);
}

TEST_F(CommandsTest, PortListIsRefilledAtEachDropDownAndClosingSelectsTheFirst) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();
    auto* ports = Find<QComboBox>(*w, "cbb_SelectCom");
    ASSERT_EQ(ports->count(), 9);  // the stored port, then COM2 .. COM9
    ports->setCurrentIndex(4);
    const std::vector<std::string> system = ListComPorts();
    ports->showPopup();
    EXPECT_EQ(w->Items(), system);
    // Dismissed without a choice: the first port, not the one chosen before.
    ports->hidePopup();
    EXPECT_EQ(ports->currentIndex(), system.empty() ? -1 : 0);
    EXPECT_EQ(ports->count(), static_cast<int>(system.size()));
}

TEST_F(CommandsTest, NetworkCommandsWithoutASelectedRow) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    auto* log = Find<QPlainTextEdit>(*w, "mmo_Log");
    auto* lv = Find<QTreeWidget>(*w, "lv_NetDev");
    w->HexSet("something shown before");

    // A read without a selection: only the hint, and the focus stays where it was.
    lv->setFocus();
    ASSERT_TRUE(lv->hasFocus());
    Item(*w, "ReadTheParam")->trigger();
    EXPECT_EQ(w->LogText(), kHintNetDev);
    EXPECT_TRUE(lv->hasFocus());

    // A set without a selection: the data-stream view is cleared, the log says why, and the
    // log has the focus afterwards (as after every other command).
    Find<QPushButton>(*w, "btn_NetSet")->click();
    EXPECT_EQ(w->LogText(), kNoSelected);
    EXPECT_EQ(w->HexText(), QString());
    EXPECT_TRUE(log->hasFocus());

    // The factory reset loads the defaults into the form, then runs the same set.
    ParamForm f = w->GetForm();
    f.ModuleIP = "10.9.9.9";
    f.BaudRate = "1200";
    w->SetForm(f);
    lv->setFocus();
    Item(*w, "NetDefault")->trigger();
    EXPECT_EQ(w->GetForm(), LoadDefaultParams());
    EXPECT_EQ(w->LogText(), kNoSelected);
    EXPECT_TRUE(log->hasFocus());

    // The copy label takes the whole data-stream text.
    w->HexSet("【UDP Broadcast】\r\n127.0.0.1→255.255.255.255\r\n30 31 ");
    Find<QPushButton>(*w, "btn_More")->click();  // the data-stream group is shown expanded
    QTest::mouseClick(Find<QLabel>(*w, "lbl_HexCopy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("【UDP Broadcast】\n127.0.0.1→255.255.255.255\n30 31 "));
}

TEST_F(CommandsTest, RefreshLocalIpWithOnlyTheLoopbackAddress) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    ASSERT_NE(w->Net(), nullptr);
    w->LogAdd("before");
    Item(*w, "N6")->trigger();
    EXPECT_EQ(w->LogText(), kLoopbackOnly);
    ASSERT_EQ(w->Net()->Endpoints().size(), 1U);
    EXPECT_TRUE(w->Net()->Endpoints()[0]->Bound());
}

TEST_F(CommandsTest, MenuSwallowsErrorsThatAClickReports) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    // The settings file's name is taken by a folder: saving fails.
    std::filesystem::create_directory(folder.Slash() + "QeltCfg.ini");
    Item(*w, "N43")->trigger();  // "save settings", through btn_Ini
    EXPECT_TRUE(w.messages.empty());
    Find<QPushButton>(*w, "btn_Ini")->click();
    ASSERT_EQ(w.messages.size(), 1U);
    EXPECT_TRUE(w.messages[0].isError);
    EXPECT_EQ(w.messages[0].text, QString::fromStdString("Unable to write to " + folder.Slash() +
                                                         "QeltCfg.ini (Is a directory)"));
    std::filesystem::remove(folder.Slash() + "QeltCfg.ini");

    // "Last version" hands the download page of the current language to the desktop.
    std::vector<QUrl> opened;
    SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    Item(*w, "N29")->trigger();
    Item(*w, "English2")->trigger();
    Item(*w, "N29")->trigger();
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[1].toString(), QString::fromStdString(LangText("lang_Menu_LastVersion")));
    EXPECT_NE(opened[0], opened[1]);
}

TEST_F(CommandsTest, HelpLabelsShowTheirTexts) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();
    Find(*w, "btn_More")->setFocus();
    Find<QPushButton>(*w, "btn_More")->click();  // the ID group is shown when expanded
    const std::pair<const char*, const char*> labels[] = {
        {"lbl_Param", "lang_Hint_Param"},
        {"lbl_ComSet", "lang_Hint_ComSet"},
        {"lbl_NetSet", "lang_Hint_NetSet"},
        {"lbl_HelpID", "lang_Hint_HelpID"},
        {"lbl_ComSetHelp", "lang_Hint_ComSetHelp"}};
    for (const auto& [name, key] : labels) {
        w.messages.clear();
        QTest::mouseClick(Find(*w, name), Qt::LeftButton);
        ASSERT_EQ(w.messages.size(), 1U) << name;
        EXPECT_EQ(w.messages[0].text, QString::fromStdString(LangText(key))) << name;
        EXPECT_FALSE(w.messages[0].isError);
    }
}
