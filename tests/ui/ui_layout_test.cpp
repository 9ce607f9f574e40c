// The window's layout tables against the window they build: every name a table uses is one
// object of the window, and the hidden buttons and menu items still run their commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <set>
#include <string>

#include "lang/lang.h"
#include "settings/ini_file.h"
#include "ui/main_layout.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace brenik;
using namespace brenik::ui;
using namespace brenik::test;

namespace {

QString Key(const char* key) {
    return QString::fromStdString(LangText(key));
}

int CountNamed(Tfrm_Main& w, const char* name, bool actions) {
    int n = 0;
    if (actions) {
        for (QAction* a : w.findChildren<QAction*>())
            if (a->objectName() == QLatin1String(name)) ++n;
    } else {
        for (QWidget* c : w.findChildren<QWidget*>())
            if (c->objectName() == QLatin1String(name)) ++n;
    }
    return n;
}

class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("LANG", "en_US.UTF-8", 1); }
    void TearDown() override { SetFilesFolder(""); }
    TempFolder folder;
};

}  // namespace

TEST_F(LayoutTest, EveryNameOfTheTablesIsOneObjectOfTheWindow) {
    TestWindow w(folder.Slash());
    std::set<std::string> names;
    for (const ControlRow& row : MainControls()) {
        EXPECT_TRUE(names.insert(row.name).second) << "twice in the table: " << row.name;
        EXPECT_EQ(CountNamed(*w, row.name, false), 1) << row.name;
        if (row.kind == ControlKind::Button) {
            EXPECT_TRUE(row.extra.command.has_value()) << row.name;
        }
    }
    for (const MenuRow& row : MainMenus()) {
        if (row.kind == MenuKind::Separator) continue;
        EXPECT_TRUE(names.insert(row.name).second) << "twice in the tables: " << row.name;
        if (row.kind == MenuKind::Item) {
            EXPECT_EQ(CountNamed(*w, row.name, true), 1) << row.name;
            EXPECT_TRUE(row.command.has_value()) << row.name;
        }
    }
    for (const TextRow& row : MainTexts()) EXPECT_EQ(names.count(row.name), 1U) << row.name;
    for (const FrameLabel& f : FrameLabels()) {
        EXPECT_EQ(names.count(f.label), 1U) << f.label;
        EXPECT_EQ(names.count(f.group), 1U) << f.group;
    }
    for (auto list : {ExpandedGroups(), DestinationControls()}) {
        for (const char* name : list) EXPECT_EQ(names.count(name), 1U) << name;
    }
}

TEST_F(LayoutTest, HiddenButtonsAndMenuItemsRunTheirCommands) {
    // No serial port of this name exists: opening it fails.
    TestWindow w(folder.Slash(), 0, {"ttyBRENIK-NONE"});
    w->FormCreate();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    auto* log = w->findChild<QPlainTextEdit*>(QStringLiteral("mmo_Log"));
    auto* other = w->findChild<QWidget*>(QStringLiteral("edt_ModuleIP"));
    ParamForm changed = w->GetForm();
    changed.ModuleIP = "10.9.8.7";

    struct Case {
        const char* object;  // a hidden button (clicked) or a menu item (triggered)
        QString log;         // the log afterwards (it is emptied before)
        bool logFocused;     // the log has the focus afterwards
        bool defaultsShown;  // the form holds the defaults afterwards
    } cases[] = {
        // No row selected: the hint only, and the focus stays where it was.
        {"btn_NetRead", Key("lang_Hint_NetDev"), false, false},
        {"btn_OpenCom", Key("lang_ComIsNo"), true, false},
        {"btn_CloseCom", QString(), true, false},
        {"btn_Ini", QString(), true, false},
        {"btn_NetDefault", Key("lang_Ts_NoSelected"), true, true},
        {"N14", QString(), false, true},
    };
    for (const Case& c : cases) {
        w->SetForm(changed);
        w->LogSet("");
        other->setFocus();
        if (auto* b = w->findChild<QPushButton*>(QLatin1String(c.object))) {
            EXPECT_FALSE(b->isVisible()) << c.object;
            b->click();
        } else {
            w->findChild<QAction*>(QLatin1String(c.object))->trigger();
        }
        EXPECT_EQ(w->LogText(), c.log) << c.object;
        EXPECT_EQ(log->hasFocus(), c.logFocused) << c.object;
        EXPECT_EQ(w->GetForm() == LoadDefaultParams(), c.defaultsShown) << c.object;
    }
    EXPECT_TRUE(w.messages.empty());
    // btn_Ini wrote the form as it was then.
    TIniFile ini(folder.Slash() + "QeltCfg.ini");
    EXPECT_EQ(ini.ReadString("Param", "ModuleIP", ""), "10.9.8.7");

    // "Quit" closes the window with its closing steps.
    w->findChild<QAction*>(QStringLiteral("N1"))->trigger();
    EXPECT_TRUE(w->Closed());
}
