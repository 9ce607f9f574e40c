// The main window: layout in both states, captions, hints and help lines in both languages,
// the views, the device list, balloon hints, and the settings kept across a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <map>

#include "core/gbk.h"
#include "lang/lang.h"
#include "settings/settings.h"
#include "ui/hint_balloon.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace brenik;
using namespace brenik::ui;
using namespace brenik::test;

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
QString Key(const char* key) {
    return Q(LangText(key));
}

template <typename T = QWidget>
T* Find(Tfrm_Main& w, const char* name) {
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The caption of a control or menu item, whatever its kind.
QString Caption(Tfrm_Main& w, const char* name) {
    QObject* o = w.findChild<QObject*>(QString::fromLatin1(name));
    if (o == nullptr) {
        for (QAction* a : w.findChildren<QAction*>()) {
            if (a->objectName() == QLatin1String(name)) o = a;
        }
    }
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->menuAction()->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    ADD_FAILURE() << "no control " << name;
    return {};
}

QStringList LogLines(Tfrm_Main& w) {
    return w.LogText().split(QLatin1Char('\n'));
}

// Controls whose captions come from the language table, with their keys.
const std::vector<std::pair<const char*, const char*>> kCaptionKeys = {
    {"N2", "lang_Menu_File"},
    {"N14", "lang_Menu_LoadDefault"},
    {"N43", "lang_Menu_SaveCfg"},
    {"N1", "lang_Menu_Quit"},
    {"N22", "lang_Menu_Scan"},
    {"N7", "lang_Menu_NetScan"},
    {"N_hide", "lang_Menu_ComScan"},
    {"N6", "lang_Menu_LocalIpF5"},
    {"English2", "lang_Menu_lang"},
    {"N3", "lang_Menu_Help"},
    {"N17", "lang_Menu_About"},
    {"RealTimeHelp", "lang_Menu_RealTimeHelp"},
    {"N29", "lang_Menu_Version"},
    {"ReadTheParam", "lang_pm_ReadTheParam"},
    {"SetTheParam", "lang_pm_SetTheParam"},
    {"NetDefault", "lang_pm_NetDefault"},
    {"CopyTheMac", "lang_pm_CopyTheMac"},
    {"CopeAllMac", "lang_pm_CopeAllMac"},
    {"btn_ComRead", "lang_btn_ComRead"},
    {"btn_ComSet", "lang_btn_ComSet"},
    {"btn_NetScan", "lang_btn_NetScan"},
    {"btn_NetSet", "lang_btn_NetSet"},
    {"btn_NetDefault", "lang_btn_NetDefault"},
    {"lbl_ModuleWork", "lang_lbl_ModuleWork"},
    {"lbl_ModuleIP", "lang_lbl_ModuleIP"},
    {"lbl_Mask", "lang_lbl_Mask"},
    {"lbl_Gateway", "lang_lbl_Gateway"},
    {"lbl_BaudRate", "lang_lbl_BaudRate"},
    {"lbl_PDS", "lang_lbl_PDS"},
    {"lbl_ModulePort", "lang_lbl_ModulePort"},
    {"lbl_DeIP", "lang_lbl_DeIP"},
    {"lbl_DePort", "lang_lbl_DePort"},
    {"lbl_ComSet", "lang_lbl_ComSet"},
    {"lbl_NetSet", "lang_lbl_NetSet"},
    {"lbl_SelectCom", "lang_lbl_SelectCom"},
    {"lbl_More", "lang_lbl_More"},
    {"lbl_NetDev", "lang_lbl_NetDev"},
    {"chk_ConnSendId", "lang_chk_ConnSendId"},
    {"chk_DataWithId", "lang_chk_DataWithId"},
    {"lbl_HexCopy", "lang_lbl_HexCopy"},
    {"grp_Param", "lang_grp_Param"},
    {"grp_Log", "lang_grp_Log"},
    {"grp_ComSet", "lang_grp_ComSet"},
    {"grp_NetSet", "lang_grp_NetSet"},
    {"grp_Special", "lang_grp_Special"},
    {"grp_Hex", "lang_grp_Hex"},
};

const std::vector<std::pair<const char*, const char*>> kHintKeys = {
    {"cbb_ModuleWork", "lang_Hint_ModuleWork"},
    {"edt_ModuleIP", "lang_Hint_ModuleIP"},
    {"edt_Mask", "lang_Hint_Mask"},
    {"edt_Gateway", "lang_Hint_Gateway"},
    {"edt_BaudRate", "lang_Hint_BaudRate"},
    {"cbb_P", "lang_Hint_PDS"},
    {"cbb_D", "lang_Hint_PDS"},
    {"cbb_S", "lang_Hint_PDS"},
    {"edt_ModulePort", "lang_Hint_ModulePort"},
    {"edt_DeIP", "lang_Hint_DeIP"},
    {"edt_DePort", "lang_Hint_DePort"},
    {"lv_NetDev", "lang_Hint_NetDev"},
    {"edt_ID", "lang_Hint_ID"},
    {"lbl_ComSetHelp", "lang_Hint_ComSetHelp"},
    {"cbb_SelectCom", "lang_Hint_ComF5"},
    {"lbl_Param", "lang_Hint_Param"},
    {"lbl_ComSet", "lang_Hint_ComSet"},
    {"lbl_NetSet", "lang_Hint_NetSet"},
    {"lbl_HelpID", "lang_Hint_HelpID"},
    {"chk_RS485", "lang_Hint_RS485"},
    {"chk_RS422", "lang_Hint_RS422"},
    {"chk_Reset", "lang_Hint_Reset"},
    {"chk_Index", "lang_Hint_Index"},
    {"chk_Link", "lang_Hint_Link"},
    {"chk_RFC2217", "lang_Hint_RFC2217"},
    {"lbl_HexCopy", "lang_Hint_HexCopy"},
};

// Every caption, hint and log line of the window, for comparing two moments.
std::map<QString, QString> Snapshot(Tfrm_Main& w) {
    std::map<QString, QString> s;
    for (const auto& [name, key] : kCaptionKeys) s[QString::fromLatin1(name)] = Caption(w, name);
    for (const auto& [name, key] : kHintKeys) {
        s[QStringLiteral("hint:") + QString::fromLatin1(name)] = Find(w, name)->toolTip();
    }
    s[QStringLiteral("caption")] = w.windowTitle();
    s[QStringLiteral("btn_More")] = Caption(w, "btn_More");
    s[QStringLiteral("log")] = w.LogText();
    auto* lv = Find<QTreeWidget>(w, "lv_NetDev");
    for (int c = 0; c < 3; ++c) s[QStringLiteral("col%1").arg(c)] = lv->headerItem()->text(c);
    return s;
}

// Checks every caption, hint and help line against the language table's current language.
void ExpectTextsOfCurrentLanguage(Tfrm_Main& w) {
    for (const auto& [name, key] : kCaptionKeys) {
        EXPECT_EQ(Caption(w, name), Key(key)) << name;
    }
    for (const auto& [name, key] : kHintKeys) EXPECT_EQ(Find(w, name)->toolTip(), Key(key)) << name;
    EXPECT_EQ(w.windowTitle(), Key("lang_Main_Title") + QStringLiteral(" V5.0.3.8"));
    EXPECT_EQ(AppTitle(), Key("lang_Main_AppTitle"));
    EXPECT_EQ(Caption(w, "btn_More"),
              Key(w.Expanded() ? "lang_btn_More_False" : "lang_btn_More_Ture"));
    auto* lv = Find<QTreeWidget>(w, "lv_NetDev");
    EXPECT_EQ(lv->headerItem()->text(0), Key("lang_lv_NetDev_IP"));
    EXPECT_EQ(lv->headerItem()->text(1), Key("lang_lv_NetDev_MAC"));
    EXPECT_EQ(lv->headerItem()->text(2), Key("lang_lv_NetDev_Ver"));
    QStringList expectedLog;
    for (const char* k : {"lang_mmo_log_help1", "lang_mmo_log_help2", "lang_mmo_log_help3",
                          "lang_mmo_log_help4", "lang_mmo_log_help5", "lang_mmo_log_help6"}) {
        expectedLog << Key(k);
    }
    EXPECT_EQ(LogLines(w), expectedLog);
    // Fixed captions stay.
    EXPECT_EQ(Caption(w, "grp_ID"), QStringLiteral("ID"));
    EXPECT_EQ(Caption(w, "lbl_ID"), QStringLiteral("ID:"));
    EXPECT_EQ(Caption(w, "chk_RFC2217"), QStringLiteral("RFC2217"));
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("LANG", "en_US.UTF-8", 1); }
    void TearDown() override { SetFilesFolder(""); }
    TempFolder folder;
};

struct Placed {
    const char* name;
    int x, y, w, h;
};

}  // namespace

TEST_F(WindowTest, LayoutCollapsedAtStartExpandedByTheSwitchAndBack) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();

    // Groups and the controls with a given place.
    const Placed rects[] = {
        {"grp_Param", 11, 10, 304, 333},     {"grp_Log", 11, 354, 304, 215},
        {"grp_ShowMore", 325, 10, 286, 45},  {"grp_ComSet", 325, 66, 286, 133},
        {"grp_NetSet", 325, 206, 286, 363},  {"grp_More", 621, 10, 229, 45},
        {"grp_ID", 621, 66, 229, 131},       {"grp_Special", 621, 206, 229, 135},
        {"grp_Hex", 620, 352, 229, 217},     {"grp_Hide", 880, 14, 141, 223},
        {"mmo_Log", 14, 18, 275, 175},       {"btn_More", 16, 12, 250, 25},
        {"btn_ComRead", 16, 61, 250, 25},    {"btn_ComSet", 16, 96, 250, 25},
        {"btn_NetScan", 16, 32, 250, 25},    {"btn_NetSet", 16, 66, 250, 25},
        {"lv_NetDev", 16, 120, 251, 225},    {"mmo_Hex", 12, 18, 203, 185},
        {"lbl_ModuleWork", 11, 20, 100, 13}, {"cbb_ModuleWork", 139, 16, 135, 21},
        {"edt_ModuleIP", 139, 51, 135, 21},  {"edt_Mask", 139, 86, 135, 21},
        {"edt_Gateway", 139, 121, 135, 21},  {"edt_BaudRate", 139, 156, 135, 21},
        {"cbb_P", 139, 191, 61, 21},         {"cbb_D", 202, 191, 35, 21},
        {"cbb_S", 239, 191, 35, 21},         {"edt_ModulePort", 139, 226, 135, 21},
        {"edt_DeIP", 139, 261, 135, 21},     {"lbl_DePort", 11, 300, 100, 13},
        {"edt_DePort", 139, 296, 135, 21},   {"chk_RS485", 24, 34, 97, 17},
        {"chk_RS422", 130, 34, 90, 17},      {"chk_Reset", 24, 68, 97, 17},
        {"chk_Link", 130, 68, 90, 17},       {"chk_Index", 24, 102, 97, 17},
        {"chk_RFC2217", 130, 102, 90, 17},
    };
    for (const Placed& r : rects) {
        QWidget* c = Find(*w, r.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->geometry(), QRect(r.x, r.y, r.w, r.h)) << r.name;
    }
    EXPECT_EQ(Find(*w, "cbb_SelectCom")->geometry().topLeft(), QPoint(130, 28));
    EXPECT_EQ(Find(*w, "cbb_SelectCom")->width(), 113);
    EXPECT_EQ(Find(*w, "lbl_Param")->pos(), QPoint(74, 0));
    EXPECT_EQ(Find(*w, "lbl_HexCopy")->x(), 191);
    EXPECT_EQ(Find<QLabel>(*w, "lbl_ModuleIP")->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // Collapsed: 620 x 582 client (outer 626), the four extra groups and grp_Hide hidden.
    auto expectState = [&](bool expanded) {
        EXPECT_EQ(w->Expanded(), expanded);
        EXPECT_EQ(w->OuterWidth(), expanded ? 866 : 626);
        EXPECT_EQ(w->centralWidget()->size(), QSize(expanded ? 860 : 620, 582));
        EXPECT_EQ(w->width(), expanded ? 860 : 620);
        EXPECT_EQ(w->minimumSize(), w->maximumSize());  // not resizable
        for (const char* g : {"grp_More", "grp_ID", "grp_Special", "grp_Hex"}) {
            EXPECT_EQ(Find(*w, g)->isVisible(), expanded) << g;
        }
        EXPECT_FALSE(Find(*w, "grp_Hide")->isVisible());
        EXPECT_EQ(Caption(*w, "btn_More"),
                  Key(expanded ? "lang_btn_More_False" : "lang_btn_More_Ture"));
    };
    expectState(false);
    Find<QPushButton>(*w, "btn_More")->click();
    expectState(true);
    EXPECT_EQ(Caption(*w, "btn_More"), QStringLiteral("Hide Expand functions《"));
    Find<QPushButton>(*w, "btn_More")->click();
    expectState(false);
    EXPECT_EQ(Caption(*w, "btn_More"), QStringLiteral("Show Expand functions 》"));

    // The hidden commands exist and can be triggered.
    for (const char* b :
         {"btn_NetRead", "btn_OpenCom", "btn_CloseCom", "btn_Ini", "btn_NetDefault"}) {
        auto* button = Find<QPushButton>(*w, b);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isVisible()) << b;
        EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("grp_Hide"));
    }
    // A window started again is collapsed, whatever it was before.
    Find<QPushButton>(*w, "btn_More")->click();
    w->FormClose();
    TestWindow again(folder.Slash());
    again->FormCreate();
    EXPECT_FALSE(again->Expanded());
    EXPECT_EQ(again->OuterWidth(), 626);
}

TEST_F(WindowTest, ItemListsLimitsMenusAndList) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    auto items = [&](const char* name) {
        QStringList list;
        auto* c = Find<QComboBox>(*w, name);
        for (int i = 0; i < c->count(); ++i) list << c->itemText(i);
        return list;
    };
    EXPECT_EQ(items("cbb_ModuleWork"),
              QStringList({"UDP Mode", "TCP Client", "UDP Server", "TCP Server"}));
    EXPECT_EQ(items("cbb_P"), QStringList({"NONE", "ODD", "EVEN", "MARK", "SPACE"}));
    EXPECT_EQ(items("cbb_D"), QStringList({"5", "6", "7", "8"}));
    EXPECT_EQ(items("cbb_S"), QStringList({"1", "2"}));
    // The first port entry is replaced by the stored or first listed port, the rest stay.
    EXPECT_EQ(items("cbb_SelectCom"), QStringList({"ttyUSB7", "COM2", "COM3", "COM4", "COM5",
                                                   "COM6", "COM7", "COM8", "COM9"}));
    // Five typed characters at most; the program's text is never cut.
    for (const char* e : {"edt_ModulePort", "edt_DePort", "edt_ID"}) {
        QLineEdit* edit = Find<QLineEdit>(*w, e);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("1234567"));
        EXPECT_EQ(edit->text(), QStringLiteral("12345")) << e;
        edit->setText(QStringLiteral("1234567"));
        EXPECT_EQ(edit->text(), QStringLiteral("1234567")) << e;
    }

    // Menus: names, tags and positions.
    QMenuBar* mm1 = w->menuBar();
    EXPECT_EQ(mm1->objectName(), QStringLiteral("mm1"));
    const QList<QAction*> top = mm1->actions();
    ASSERT_EQ(top.size(), 4);
    EXPECT_EQ(top[0]->objectName(), QStringLiteral("N2"));
    EXPECT_EQ(top[1]->objectName(), QStringLiteral("N22"));
    EXPECT_EQ(top[2]->objectName(), QStringLiteral("English2"));
    EXPECT_EQ(top[3]->objectName(), QStringLiteral("N3"));
    auto layout = [](QMenu* m) {
        QStringList l;
        for (QAction* a : m->actions()) {
            l << (a->isSeparator() ? QStringLiteral("-")
                                   : a->objectName() + QLatin1Char(':') +
                                         QString::number(a->property("tag").toInt()));
        }
        return l;
    };
    EXPECT_EQ(layout(top[0]->menu()), QStringList({"N14:1", "N43:2", "N1:3"}));
    EXPECT_EQ(layout(top[1]->menu()), QStringList({"N7:4", "N_hide:5", "-", "N6:10"}));
    EXPECT_EQ(top[2]->property("tag").toInt(), 6);
    EXPECT_EQ(layout(top[3]->menu()), QStringList({"N17:7", "RealTimeHelp:9", "N29:8"}));
    EXPECT_FALSE(top[0]->menu()->actions()[1]->isVisible());  // N43 is hidden
    EXPECT_TRUE(top[3]->menu()->actions()[1]->isCheckable());
    auto* pm = Find<QMenu>(*w, "pm_NetDev");
    QStringList popup;
    for (QAction* a : pm->actions()) popup << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(popup, QStringList({"ReadTheParam", "SetTheParam", "-", "NetDefault", "-",
                                  "CopyTheMac", "CopeAllMac"}));

    // Help labels: tags and hand cursors; the two frame labels are bold.
    const std::pair<const char*, int> helpLabels[] = {{"lbl_Param", 1},
                                                      {"lbl_ComSet", 2},
                                                      {"lbl_NetSet", 3},
                                                      {"lbl_HelpID", 4},
                                                      {"lbl_ComSetHelp", 5}};
    for (const auto& [name, tag] : helpLabels) {
        QWidget* l = Find(*w, name);
        EXPECT_EQ(l->property("tag").toInt(), tag) << name;
        EXPECT_EQ(l->cursor().shape(), Qt::PointingHandCursor) << name;
    }
    EXPECT_TRUE(Find(*w, "lbl_ComSet")->font().bold());
    EXPECT_TRUE(Find(*w, "lbl_NetSet")->font().bold());
    EXPECT_EQ(Find(*w, "lbl_HexCopy")->cursor().shape(), Qt::PointingHandCursor);

    // The device list: three columns, whole rows, read-only; a selected row keeps the
    // highlight colour without the focus.
    auto* lv = Find<QTreeWidget>(*w, "lv_NetDev");
    EXPECT_EQ(lv->columnCount(), 3);
    EXPECT_EQ(lv->columnWidth(0), 100);
    EXPECT_EQ(lv->columnWidth(1), 85);
    EXPECT_EQ(lv->columnWidth(2), 42);
    EXPECT_EQ(lv->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(lv->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(lv->palette().color(QPalette::Inactive, QPalette::Highlight),
              lv->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(lv->palette().color(QPalette::Inactive, QPalette::Base),
              lv->palette().color(QPalette::Active, QPalette::Base));
    // A 12-digit MAC fits its column without being cut (margins of the item text included).
    EXPECT_LE(lv->fontMetrics().horizontalAdvance(QStringLiteral("0242540000A0")) + 6,
              lv->columnWidth(1));
}

TEST_F(WindowTest, TextsInBothLanguagesAndAfterTwoSwitches) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    ASSERT_NE(LanguageTable(), nullptr);
    ASSERT_FALSE(LanguageTable()->IsChinese);  // LANG=en_US, no settings file

    ExpectTextsOfCurrentLanguage(*w);
    // A few texts exactly as they must read.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Brenik-Tavrix-Setup V5.0.3.8"));
    EXPECT_EQ(Caption(*w, "English2"), QStringLiteral("中文"));
    EXPECT_EQ(Caption(*w, "grp_Param"), QStringLiteral("Parameters"));
    EXPECT_EQ(Caption(*w, "lbl_NetSet"), QStringLiteral("(?) Leave CFG pin free"));
    EXPECT_EQ(LogLines(*w).value(0), QStringLiteral("Help:"));
    EXPECT_EQ(LogLines(*w).value(4), QString());  // the fifth help line is empty in English
    // Hints from the language file show "///" as line breaks.
    EXPECT_EQ(Find(*w, "edt_Gateway")->toolTip(),
              QStringLiteral("Default Gateway in your lan, \nyou can look at pc's default "
                             "getway, \nit should be like 192.168.0.1"));
    EXPECT_EQ(Find(*w, "cbb_P")->toolTip(), Find(*w, "cbb_S")->toolTip());
    const auto english = Snapshot(*w);

    QAction* english2 = w->findChild<QAction*>(QStringLiteral("English2"));
    ASSERT_NE(english2, nullptr);
    w->LogAdd("something logged");
    english2->trigger();
    EXPECT_TRUE(LanguageTable()->IsChinese);
    ExpectTextsOfCurrentLanguage(*w);
    EXPECT_EQ(Caption(*w, "English2"), QStringLiteral("English"));
    EXPECT_EQ(Caption(*w, "N2"), QStringLiteral("文 件"));
    EXPECT_EQ(Caption(*w, "btn_More"), QStringLiteral("显示扩展功能区 》"));
    EXPECT_EQ(Caption(*w, "lbl_ComSet"), QStringLiteral("(?) CFG需接地"));
    EXPECT_EQ(LogLines(*w).value(0), QStringLiteral("使用帮助："));
    const auto chinese = Snapshot(*w);

    english2->trigger();
    EXPECT_EQ(Snapshot(*w), english);
    english2->trigger();
    EXPECT_EQ(Snapshot(*w), chinese);

    // With the extra area shown, a switch gives the "hide" text of the new language.
    Find<QPushButton>(*w, "btn_More")->click();
    english2->trigger();
    EXPECT_EQ(Caption(*w, "btn_More"), QStringLiteral("Hide Expand functions《"));
}

TEST_F(WindowTest, LanguageFileRowsOverrideAndBuiltinLineBreakSignsStay) {
    // A language file holding only a changed menu caption: every other text is built in.
    {
        std::ofstream f(folder.Slash() + "QeltLang.txt", std::ios::binary);
        f << ";comment\r\n" << Utf8ToGbk("lang_Menu_lang|改成英文|Switch to Chinese") << "\r\n";
    }
    TestWindow w(folder.Slash());
    w->FormCreate();
    EXPECT_EQ(Caption(*w, "English2"), QStringLiteral("Switch to Chinese"));
    // A built-in hint with "///" shows it as it is.
    EXPECT_EQ(Find(*w, "edt_ModulePort")->toolTip(),
              QStringLiteral("When work at UDP mod or TCP Server mode,/// module will listen "
                             "this port."));
    w->findChild<QAction*>(QStringLiteral("English2"))->trigger();
    EXPECT_TRUE(LanguageTable()->IsChinese);
    EXPECT_EQ(Caption(*w, "English2"), QStringLiteral("改成英文"));
    EXPECT_EQ(Caption(*w, "grp_Param"), QStringLiteral("参数设置区"));
}

namespace {

// `path` made a file that reading never ends: a FIFO nobody writes, or a link to /dev/zero.
bool MakeEndlessFile(const std::string& path, bool fifo) {
    std::filesystem::remove(path);
    if (fifo) return ::mkfifo(path.c_str(), 0600) == 0;
    std::error_code ec;
    std::filesystem::create_symlink("/dev/zero", path, ec);
    return !ec;
}

}  // namespace

// A language or settings file that cannot be read as one (a device, a FIFO nobody writes) does
// not stall the start; the error box names the file. For the settings file the defaults are
// used, the later steps still run, and closing never replaces the file it could not read: the
// save says so.
TEST_F(WindowTest, StartFileThatCannotBeReadIsNamedWithoutWaiting) {
    struct Row {
        const char* file;
        bool settings;
    } rows[] = {{"QeltLang.txt", false}, {"QeltCfg.ini", true}};
    for (const Row& r : rows) {
        const std::string path = folder.Slash() + r.file;
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(r.file) + (fifo ? ": FIFO" : ": link to /dev/zero"));
            ASSERT_TRUE(MakeEndlessFile(path, fifo));
            TestWindow w(folder.Slash());
            w->FormCreate();
            ASSERT_GE(w.messages.size(), 1u);
            EXPECT_TRUE(w.messages[0].isError);
            EXPECT_TRUE(w.messages[0].text.startsWith(QString::fromStdString(path + ": ")))
                << w.messages[0].text.toStdString();
            if (!r.settings) {
                EXPECT_EQ(w.messages.size(), 1u);
                std::filesystem::remove(path);
                continue;
            }
            EXPECT_EQ(w.messages[0].text.toStdString(), path + ": not a regular file");
            EXPECT_EQ(w->GetForm(), LoadDefaultParams());
            EXPECT_TRUE(w->SettingsLoaded());
            w->FormClose();
            ASSERT_EQ(w.messages.size(), 2u);
            EXPECT_EQ(w.messages[1].text.toStdString(),
                      "Unable to write to " + path + " (not a regular file)");
            std::filesystem::remove(path);
        }
    }
}

TEST_F(WindowTest, ViewsAppendReplaceAndClear) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->LogSet("");
    EXPECT_EQ(w->LogText(), QString());
    w->LogAdd("first");
    EXPECT_EQ(w->LogText(), QStringLiteral("first"));
    w->LogAdd("two\r\nlines");
    EXPECT_EQ(LogLines(*w), QStringList({"first", "two", "lines"}));
    w->LogSet("replaced");
    EXPECT_EQ(w->LogText(), QStringLiteral("replaced"));

    w->HexSet("【UDP Send】\r\n55 BC");
    w->HexAdd("4B");
    EXPECT_EQ(w->HexText(), QStringLiteral("【UDP Send】\n55 BC\n4B"));
    w->HexSet("");
    EXPECT_EQ(w->HexText(), QString());

    // An empty text is an empty line, also as the first line of an empty view.
    struct Row {
        const char* name;
        std::vector<const char*> added;
        QString shown;
    } rows[] = {
        {"empty first line", {"", "help"}, QStringLiteral("\nhelp")},
        {"two empty lines", {"", ""}, QStringLiteral("\n")},
        {"empty line in between", {"a", "", "b"}, QStringLiteral("a\n\nb")},
        {"empty last line", {"a", ""}, QStringLiteral("a\n")},
    };
    for (const Row& row : rows) {
        w->LogSet("");
        w->HexSet("");
        for (const char* text : row.added) {
            w->LogAdd(text);
            w->HexAdd(text);
        }
        EXPECT_EQ(w->LogText(), row.shown) << row.name;
        EXPECT_EQ(w->HexText(), row.shown) << row.name;
    }
}

TEST_F(WindowTest, DeviceListAndParameterForm) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    EXPECT_EQ(w->RowCount(), 0);
    EXPECT_EQ(w->SelectedRow(), -1);
    w->AddRow("192.168.0.7", "001A2B3C4D5E", "V4.13");
    w->AddRow("192.168.0.8", "001A2B3C4D5F", "V4.12");
    EXPECT_EQ(w->RowCount(), 2);
    w->SelectRow(1);
    EXPECT_EQ(w->SelectedRow(), 1);
    EXPECT_EQ(w->RowIp(1), "192.168.0.8");
    EXPECT_EQ(w->RowMac(0), "001A2B3C4D5E");
    EXPECT_EQ(w->RowIp(5), "");
    w->SelectRow(-1);
    EXPECT_EQ(w->SelectedRow(), -1);

    // The popup's copy items: nothing selected leaves the clipboard as it was.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    w->lv_NetDev_RightClick(w->findChild<QAction*>(QStringLiteral("CopyTheMac")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    w->AddRow("192.168.0.9", "001A2B3C4D60", "V4.13");
    w->lv_NetDev_RightClick(w->findChild<QAction*>(QStringLiteral("CopeAllMac")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("001A2B3C4D5E\r\n001A2B3C4D5F\r\n001A2B3C4D60"));
    w->SelectRow(1);
    w->lv_NetDev_RightClick(w->findChild<QAction*>(QStringLiteral("CopyTheMac")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("001A2B3C4D5F"));
    w->ClearRows();
    EXPECT_EQ(w->RowCount(), 0);

    // The form as the controls hold it, including "nothing selected" and untyped texts.
    ParamForm f = LoadDefaultParams();
    f.ModuleWork = 3;
    f.ModuleIP = "abc";
    f.P = kNoItem;
    f.ID = "65535";
    f.Link = true;
    f.RS485 = false;
    w->SetForm(f);
    EXPECT_EQ(w->GetForm(), f);
    // A selection made by the program is not a user change: the destination stays enabled.
    EXPECT_TRUE(Find(*w, "edt_DeIP")->isEnabled());
    f.D = 7;  // outside the list: nothing selected
    w->SetForm(f);
    EXPECT_EQ(w->GetForm().D, kNoItem);
}

TEST_F(WindowTest, EmptyIdBecomesZeroInItsEditOnly) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();
    // The user typed into the module's IP: its cursor and undo history must survive a serial
    // set that puts "0" into the empty ID.
    auto* ip = Find<QLineEdit>(*w, "edt_ModuleIP");
    auto* id = Find<QLineEdit>(*w, "edt_ID");
    ASSERT_NE(ip, nullptr);
    ASSERT_NE(id, nullptr);
    id->setText(QString());
    ip->setFocus();
    ip->end(false);
    QTest::keyClicks(ip, QStringLiteral("1"));
    ip->setCursorPosition(3);
    ASSERT_TRUE(ip->isUndoAvailable());
    w->Presenter().ComSendSet();
    EXPECT_EQ(id->text(), QStringLiteral("0"));
    EXPECT_TRUE(ip->isUndoAvailable());
    EXPECT_EQ(ip->cursorPosition(), 3);
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.0.71"));
}

TEST_F(WindowTest, BalloonHintsFollowRealTimeHelp) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();
    EXPECT_EQ(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 50);
    THintBalloons* hints = w->Hints();
    EXPECT_TRUE(w->RealTimeHelpChecked());
    EXPECT_TRUE(hints->Enabled());
    EXPECT_EQ(hints->HidePause(), 600000);

    QWidget* deIp = Find(*w, "edt_DeIP");
    auto hover = [&](QWidget* target) {
        QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &e);
    };
    hover(deIp);
    ASSERT_TRUE(hints->IsShowing());
    EXPECT_EQ(hints->ShownText(), deIp->toolTip());
    // Long texts wrap at 200 pixels (plus the balloon's margins); line feeds start lines.
    EXPECT_LE(hints->Balloon()->width(), 200 + 10);
    EXPECT_GT(hints->Balloon()->height(), 3 * hints->Balloon()->fontMetrics().height());
    // The list's hint also shows over its rows area.
    auto* lv = Find<QTreeWidget>(*w, "lv_NetDev");
    hover(lv->viewport());
    EXPECT_EQ(hints->ShownText(), Key("lang_Hint_NetDev"));

    // Real-time help off: no balloon at all, and the choice is kept.
    QAction* rth = w->findChild<QAction*>(QStringLiteral("RealTimeHelp"));
    rth->trigger();
    EXPECT_FALSE(w->RealTimeHelpChecked());
    EXPECT_FALSE(hints->IsShowing());
    hover(deIp);
    EXPECT_FALSE(hints->IsShowing());
    rth->trigger();
    hover(deIp);
    EXPECT_TRUE(hints->IsShowing());
    hints->HideHint();
}

TEST_F(WindowTest, EveryValueSurvivesARestart) {
    ParamForm changed;
    {
        TestWindow w(folder.Slash());
        w->FormCreate();
        changed = w->GetForm();
        changed.ModuleWork = 2;
        changed.ModuleIP = "10.1.2.3";
        changed.Mask = "255.255.0.0";
        changed.Gateway = "10.1.0.1";
        changed.BaudRate = "9600";
        changed.P = 2;
        changed.D = 1;
        changed.S = 1;
        changed.ModulePort = "4001";
        changed.DeIP = "10.1.2.100";
        changed.DePort = "5002";
        changed.ID = "321";
        changed.ConnSendId = true;
        changed.DataWithId = true;
        changed.RS485 = false;
        changed.RS422 = true;
        changed.Reset = true;
        changed.Link = true;
        changed.Index = true;
        changed.RFC2217 = false;
        w->SetForm(changed);
        Find<QComboBox>(*w, "cbb_SelectCom")->setCurrentIndex(2);  // "COM3"
        w->findChild<QAction*>(QStringLiteral("RealTimeHelp"))->trigger();
        w->findChild<QAction*>(QStringLiteral("English2"))->trigger();
        // The language is written at once.
        TIniFile ini(folder.Slash() + "QeltCfg.ini");
        EXPECT_EQ(ini.ReadInteger("System", "Language", 7), 1);
        w->close();
        EXPECT_TRUE(w->Closed());
        EXPECT_EQ(LanguageTable(), nullptr);
        EXPECT_EQ(w->SettingsFile(), nullptr);
    }
    TestWindow again(folder.Slash());
    again->FormCreate();
    EXPECT_EQ(again->GetForm(), changed);
    EXPECT_TRUE(LanguageTable()->IsChinese);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Brenik-Tavrix-Setup V5.0.3.8"));
    EXPECT_EQ(Caption(*again, "grp_Param"), QStringLiteral("参数设置区"));
    EXPECT_FALSE(again->RealTimeHelpChecked());
    EXPECT_FALSE(again->Hints()->Enabled());
    EXPECT_EQ(again->PortText(), "COM3");
    EXPECT_TRUE(again.messages.empty());
}

TEST_F(WindowTest, SettingsFileIsPutOnTheWindowAtStart) {
    {
        // First start: defaults, the first listed port, hints on.
        TestWindow w(folder.Slash());
        w->FormCreate();
        EXPECT_EQ(w->GetForm(), LoadDefaultParams());
        EXPECT_EQ(w->PortText(), "ttyUSB7");
        EXPECT_TRUE(w->RealTimeHelpChecked());
        EXPECT_TRUE(w->Hints()->Enabled());
        EXPECT_EQ(w->Hints()->HidePause(), 600000);
        EXPECT_EQ(Caption(*w, "grp_Param"), QStringLiteral("Parameters"));
        w->FormClose();
    }
    std::ofstream(folder.Slash() + "QeltCfg.ini", std::ios::binary | std::ios::trunc)
        << "[System]\r\nLanguage=1\r\nReadTimeHelp=0\r\nLocalCom=/dev/ttyGone\r\n"
           "[Param]\r\nD=1\r\nModuleWork=9\r\n";
    TestWindow w(folder.Slash());
    w->FormCreate();
    ParamForm want = LoadDefaultParams();
    want.D = 1;
    want.ModuleWork = kNoItem;
    EXPECT_EQ(w->GetForm(), want);
    EXPECT_EQ(w->PortText(), "/dev/ttyGone");
    EXPECT_EQ(w->Items().front(), "/dev/ttyGone");
    EXPECT_FALSE(w->RealTimeHelpChecked());
    EXPECT_FALSE(w->Hints()->Enabled());
    EXPECT_EQ(w->Hints()->HidePause(), 600000);
    // The texts are those of the language just read.
    EXPECT_TRUE(LanguageTable()->IsChinese);
    EXPECT_EQ(Caption(*w, "grp_Param"), QStringLiteral("参数设置区"));
    EXPECT_TRUE(w.messages.empty());
}

TEST_F(WindowTest, UnwritableLanguageFolderIsReportedAndTheWindowGoesOn) {
    // The files folder lies below a plain file: nothing can be created in it (even by root).
    const std::string blocker = folder.Slash() + "plain-file";
    std::ofstream(blocker) << "x";
    TestWindow w(blocker + "/");
    w->FormCreate();
    // Both files are named; the later steps still ran (the settings with their defaults, the
    // search object), and the window shows the built-in texts.
    const QString settingsPath = QString::fromStdString(blocker + "/QeltCfg.ini");
    ASSERT_EQ(w.messages.size(), 2U);
    EXPECT_TRUE(w.messages[0].isError);
    EXPECT_EQ(w.messages[0].text, QString::fromStdString(blocker + "/QeltLang.txt: ") +
                                      QStringLiteral("Not a directory"));
    EXPECT_EQ(w.messages[1].text, settingsPath + QStringLiteral(": Not a directory"));
    EXPECT_TRUE(w->SettingsLoaded());
    EXPECT_NE(w->Net(), nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Brenik-Tavrix-Setup V5.0.3.8"));
    EXPECT_EQ(Caption(*w, "btn_NetScan"), QStringLiteral("Search in LAN"));
    // Saving says that it could not write, once per attempt; a second close does nothing.
    Find<QPushButton>(*w, "btn_Ini")->click();
    ASSERT_EQ(w.messages.size(), 3U);
    EXPECT_EQ(w.messages[2].text, QStringLiteral("Unable to write to ") + settingsPath +
                                      QStringLiteral(" (Not a directory)"));
    w->close();
    w->FormClose();
    EXPECT_EQ(w.messages.size(), 4U);
    EXPECT_EQ(LanguageTable(), nullptr);
}

// A language file that cannot be read costs its texts only: the settings are on the window and
// are saved at the end.
TEST_F(WindowTest, LanguageFileErrorKeepsTheSettings) {
    std::ofstream(folder.Slash() + "QeltCfg.ini", std::ios::binary) << "[Param]\r\nDePort=4321\r\n";
    ASSERT_EQ(::mkfifo((folder.Slash() + "QeltLang.txt").c_str(), 0600), 0);
    {
        TestWindow w(folder.Slash());
        w->FormCreate();
        ASSERT_EQ(w.messages.size(), 1u);
        EXPECT_TRUE(w->SettingsLoaded());
        EXPECT_EQ(Find<QLineEdit>(*w, "edt_DePort")->text(), QStringLiteral("4321"));
        Find<QLineEdit>(*w, "edt_DePort")->setText(QStringLiteral("4400"));
        w->FormClose();
        EXPECT_EQ(w.messages.size(), 1u);
    }
    std::ifstream saved(folder.Slash() + "QeltCfg.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(saved)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DePort=4400"), std::string::npos) << text;
}

TEST_F(WindowTest, TakenPortIsReportedAndTheWindowGoesOnWithoutSearchObject) {
    // Another program holds the port on the only (loopback) address.
    const std::uint16_t port = FreeLoopbackPort();
    int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    TestWindow w(folder.Slash(), port);
    w->FormCreate();
    ASSERT_EQ(w.messages.size(), 1U);
    EXPECT_EQ(w.messages[0].text,
              QStringLiteral("Could not bind socket. Address and port are already in use."));
    EXPECT_TRUE(w->SettingsLoaded());
    EXPECT_EQ(w->Net(), nullptr);

    // Without the search object a search and a set end in the send-failure text.
    const QString sendFailure = Key("lang_Ts_UdpSendFailure");
    auto* search = Find<QPushButton>(*w, "btn_NetScan");
    auto* set = Find<QPushButton>(*w, "btn_NetSet");
    w->HexSet("old");
    search->click();
    EXPECT_EQ(w->LogText(), sendFailure);
    EXPECT_EQ(w->HexText(), QString());
    EXPECT_EQ(w->RowCount(), 0);
    set->click();
    EXPECT_EQ(w->LogText(), sendFailure);
    // Refresh Local IP while the port is still taken: nothing happens, nothing is shown.
    w->LogSet("kept");
    w->findChild<QAction*>(QStringLiteral("N6"))->trigger();
    EXPECT_EQ(w->Net(), nullptr);
    EXPECT_EQ(w->LogText(), QStringLiteral("kept"));
    EXPECT_EQ(w.messages.size(), 1U);
    // Once the port is free, Refresh Local IP creates the search object.
    ::close(holder);
    w->findChild<QAction*>(QStringLiteral("N6"))->trigger();
    ASSERT_NE(w->Net(), nullptr);
    EXPECT_EQ(w->LogText(), Key("lang_Ts_LocalIpF5_3"));
    if (PrivateNetwork()) {
        // A search now goes out (in this test's own network namespace) and comes back.
        search->click();
        EXPECT_EQ(w->LogText(), Key("lang_Ts_DidNotSearch"));
        EXPECT_TRUE(
            SpinUntil([&] { return w->HexText().contains(QStringLiteral("127.0.0.1←")); }, 3000));
        EXPECT_TRUE(w->HexText().startsWith(Key("lang_Ts_UdpBroadcast") +
                                            QStringLiteral("\n127.0.0.1→255.255.255.255\n30 31 ")));
    }

    ParamForm f = w->GetForm();
    f.ModuleIP = "192.168.9.9";
    w->SetForm(f);
    w->close();
    TIniFile ini(folder.Slash() + "QeltCfg.ini");
    EXPECT_EQ(ini.ReadString("Param", "ModuleIP", ""), "192.168.9.9");
}

TEST_F(WindowTest, FailedSaveOnCloseIsShownOnceAndNothingIsReleasedTwice) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    ASSERT_NE(w->Net(), nullptr);
    // The settings file's name is taken by a folder: the save cannot replace it.
    std::filesystem::create_directory(folder.Slash() + "QeltCfg.ini");
    w->close();
    ASSERT_EQ(w.messages.size(), 1U);
    EXPECT_EQ(w.messages[0].text, QString::fromStdString("Unable to write to " + folder.Slash() +
                                                         "QeltCfg.ini (Is a directory)"));
    w->close();
    w->FormClose();
    EXPECT_EQ(w.messages.size(), 1U);
    EXPECT_EQ(w->SettingsFile(), nullptr);
    EXPECT_EQ(LanguageTable(), nullptr);
}

TEST_F(WindowTest, BringToFrontRestoresAMinimisedWindow) {
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->showMinimized();
    QApplication::processEvents();
    w->BringToFront();
    QApplication::processEvents();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
}
