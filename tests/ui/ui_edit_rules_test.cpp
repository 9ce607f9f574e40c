// The number edits: values the program puts in are never cut, the typing limit holds for the
// user only, and the key rules hold however text arrives (typed, pasted, dropped, committed by
// an input method), with one beep per refused insertion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "protocol/encoding.h"
#include "protocol/frames.h"
#include "protocol/params.h"
#include "settings/ini_file.h"
#include "ui/key_filter.h"
#include "ui_test_support.h"

using namespace brenik;
using namespace brenik::ui;
using namespace brenik::test;

namespace {

const QString kParamFailure = QStringLiteral("Param Failure，Please try again");

int beeps = 0;
void CountBeep() {
    ++beeps;
}

class EditRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LANG", "en_US.UTF-8", 1);
        beeps = 0;
        previousBeep_ = SetBeep(&CountBeep);
    }
    void TearDown() override {
        SetBeep(previousBeep_);
        SetFilesFolder("");
    }
    void WriteSettings(const std::string& param) {
        std::ofstream(folder.Slash() + "QeltCfg.ini", std::ios::binary | std::ios::trunc)
            << "[System]\r\nLanguage=0\r\n[Param]\r\n"
            << param << "\r\n";
    }
    TempFolder folder;

  private:
    BeepFunction previousBeep_ = nullptr;
};

QLineEdit* Edit(Tfrm_Main& w, const char* name) {
    auto* e = w.findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
}

}  // namespace

TEST_F(EditRulesTest, SettingsValuesAreShownSavedAndSentWhole) {
    struct Row {
        const char* name;
        const char* edit;
        const char* key;
        const char* value;
        bool setBuilds;  // the set frame is built from the value (else "Param Failure")
    } rows[] = {
        {"destination port with leading zeros", "edt_DePort", "DePort", "0008234", true},
        {"module port with leading zeros", "edt_ModulePort", "ModulePort", "000000080", true},
        {"ID with leading zeros", "edt_ID", "ID", "00000321", true},
        {"destination port out of range", "edt_DePort", "DePort", "123456", false},
        {"module port out of range", "edt_ModulePort", "ModulePort", "654321", false},
    };
    for (const Row& row : rows) {
        WriteSettings(std::string(row.key) + "=" + row.value);
        {
            TestWindow w(folder.Slash());
            w->FormCreate();
            w->show();
            QLineEdit* e = Edit(*w, row.edit);
            EXPECT_EQ(e->text(), QString::fromLatin1(row.value)) << row.name;

            // The user cannot type the text longer, but removes from it and undoes as usual.
            e->setFocus();
            e->end(false);
            QTest::keyClicks(e, QStringLiteral("7"));
            EXPECT_EQ(e->text(), QString::fromLatin1(row.value)) << row.name;
            EXPECT_EQ(beeps, 0) << row.name;
            const QString value = QString::fromLatin1(row.value);
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClick(e, Qt::Key_Home);
            QTest::keyClick(e, Qt::Key_Delete);
            EXPECT_EQ(e->text(), value.mid(1).chopped(1)) << row.name;
            QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);  // the removal of the first
            EXPECT_EQ(e->text(), value.chopped(1)) << row.name;
            QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(e->text(), value) << row.name;

            // A set sends the whole value or refuses it by the usual rules, never a cut one.
            // The module selected is one a search found; no endpoint heard its address, so
            // nothing goes out. Its reply filled the form: the value under test goes back in.
            SearchReply found;
            found.Mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
            found.Params = DefaultModuleParams();
            found.Params.ModuleIP = *IpTextToBytes("10.255.0.2");
            const auto reply = EncodeSearchReply(found);
            w->Net()->HandleDatagram(ByteView(reply), UdpBinding{"127.0.0.1", "10.255.0.1", 1500});
            ASSERT_EQ(w->RowCount(), 1) << row.name;
            e->setText(value);
            w->HexSet("");
            w->findChild<QPushButton*>(QStringLiteral("btn_NetSet"))->click();
            EXPECT_EQ(w->LogText().contains(kParamFailure), !row.setBuilds)
                << row.name << ": " << w->LogText().toStdString();
            w->FormClose();
        }
        TIniFile ini(folder.Slash() + "QeltCfg.ini");
        EXPECT_EQ(ini.ReadString("Param", row.key, ""), row.value) << row.name;
    }
}

namespace {

enum class Way { Typed, CtrlV, Paste, Drop, InputMethod };

// Puts `text` into `e` at its cursor the way the user would.
void Insert(QLineEdit* e, Way way, const QString& text) {
    switch (way) {
        case Way::Typed:
            QTest::keyClicks(e, text);
            break;
        case Way::CtrlV:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::Paste:  // the context menu's item and a middle click paste this way
            QGuiApplication::clipboard()->setText(text);
            e->paste();
            break;
        case Way::Drop: {
            QMimeData data;
            data.setText(text);
            QDropEvent drop(QPointF(e->width() - 2, e->height() / 2), Qt::CopyAction, &data,
                            Qt::LeftButton, Qt::NoModifier);
            // Handed to the edit itself: the application passes a drop on only during a drag
            // that the window system runs.
            static_cast<QObject*>(e)->event(&drop);
            EXPECT_TRUE(drop.isAccepted());
            break;
        }
        case Way::InputMethod: {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(e, &commit);
            break;
        }
    }
}

}  // namespace

TEST_F(EditRulesTest, KeyRulesHoldForEveryWayTextArrives) {
    struct Row {
        const char* name;
        const char* edit;
        const char* before;  // put in by the program
        bool selectAll;
        Way way;
        QString inserted;
        const char* after;
        int beeps;
    } rows[] = {
        {"typed letters", "edt_DePort", "", false, Way::Typed, "4x0-01", "4001", 2},
        {"typed past the limit", "edt_DePort", "", false, Way::Typed, "1234567", "12345", 0},
        {"typed slash in an address", "edt_ModuleIP", "10", false, Way::Typed, "/1a", "10/1", 1},
        {"Ctrl+V of letters and digits", "edt_DePort", "", false, Way::CtrlV, "8a0", "80", 1},
        {"paste of letters only", "edt_ID", "12", false, Way::Paste, "abc", "12", 1},
        {"paste mixed, one beep", "edt_BaudRate", "", false, Way::Paste, "9a6b0c0", "9600", 1},
        {"paste past the limit", "edt_ModulePort", "", false, Way::Paste, "1234567", "12345", 0},
        {"paste into a loaded longer text", "edt_DePort", "0008234", false, Way::Paste, "9",
         "0008234", 0},
        {"paste over the selected loaded text", "edt_DePort", "0008234", true, Way::Paste, "81",
         "81", 0},
        {"paste into an address", "edt_Gateway", "", false, Way::Paste, "10.0/1.x", "10.0/1.", 1},
        {"drop of letters and digits", "edt_ID", "", false, Way::Drop, "1a2", "12", 1},
        {"drop of digits", "edt_DeIP", "", false, Way::Drop, "8.8.4.4", "8.8.4.4", 0},
        {"input method full-width digits", "edt_DePort", "", false, Way::InputMethod,
         QStringLiteral("１２"), "", 1},
        {"input method full-width stop", "edt_ModuleIP", "192", false, Way::InputMethod,
         QStringLiteral("。"), "192", 1},
        {"input method mixed", "edt_Mask", "", false, Way::InputMethod, QStringLiteral("255。２55"),
         "25555", 1},
        {"input method ASCII digits", "edt_DePort", "", false, Way::InputMethod, "42", "42", 0},
    };
    TestWindow w(folder.Slash());
    w->FormCreate();
    w->show();
    for (const Row& row : rows) {
        QLineEdit* e = Edit(*w, row.edit);
        if (e == nullptr) continue;
        e->setFocus();
        e->setText(QString::fromUtf8(row.before));
        if (row.selectAll) e->selectAll();
        beeps = 0;
        Insert(e, row.way, row.inserted);
        EXPECT_EQ(e->text(), QString::fromUtf8(row.after)) << row.name;
        EXPECT_EQ(beeps, row.beeps) << row.name;
    }
}
