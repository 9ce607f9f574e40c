// The window's serial commands end to end against brenik-sim on a pseudo-terminal: read, set,
// the reply timer, a split reply, commands that send nothing, a command nested in another's
// wait, and the line going away in the middle of a read.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "lang/lang.h"
#include "present/main_presenter.h"
#include "protocol/frames.h"
#include "tests/support/serial_module.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

using namespace brenik;
using namespace brenik::ui;
using test::kSimParamsJson;
using test::ReadFile;
using test::SerialSimProcess;
using test::SimParams;
using test::TempFolder;
using test::TestWindow;

namespace {

// The serial log texts, as the serial tests write them out.
const QString kDoing = QString::fromStdString(test::kDoing);
const QString kTimeout = QString::fromStdString(test::kComTimeout);
const QString kShown = QString::fromStdString(test::kComShown);
const QString kOccupied = QString::fromStdString(test::kComIsNo);
const QString kSendFailure = QString::fromStdString(test::kComSendFailure);

QString Lines(std::initializer_list<QString> lines) {
    return QStringList(lines).join(QLatin1Char('\n'));
}

QString Hex(ByteView bytes) {
    return QString::fromStdString(BytesToHexText(bytes));
}

class SerialWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LANG", "en_US.UTF-8", 1);
        paramsFile = folder.Slash() + "params.json";
        stateFile = folder.Slash() + "state.json";
        std::ofstream(paramsFile) << kSimParamsJson;
        w = std::make_unique<TestWindow>(folder.Slash());
        (*w)->FormCreate();
        (*w)->show();
    }
    void TearDown() override {
        w.reset();
        sim.reset();
        SetFilesFolder("");
    }
    // Starts the simulator and chooses its pseudo-terminal as the port (an absolute path).
    void StartSim(std::vector<std::string> options) {
        options.insert(options.end(), {"--params", paramsFile, "--state", stateFile});
        sim = std::make_unique<SerialSimProcess>(options);
        ASSERT_FALSE(sim->Path().empty()) << sim->Log();
        W().SetFirstPortEntry(sim->Path());
    }
    Tfrm_Main& W() { return **w; }
    QPushButton* Button(const char* name) {
        return W().findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Runs a serial command; returns how long it took (ms).
    qint64 Run(const char* button) {
        QElapsedTimer t;
        t.start();
        Button(button)->click();
        return t.elapsed();
    }

    TempFolder folder;
    std::string paramsFile, stateFile;
    std::unique_ptr<SerialSimProcess> sim;
    std::unique_ptr<TestWindow> w;
};

}  // namespace

TEST_F(SerialWindowTest, ReadFillsTheFormAndSetIsAcknowledged) {
    StartSim({});
    const qint64 ms = Run("btn_ComRead");
    EXPECT_GE(ms, 2000);
    EXPECT_EQ(W().LogText(), kShown);
    EXPECT_EQ(W().HexText(),
              Lines({QStringLiteral("【COM Send】"), QStringLiteral("55 BC "),
                     QStringLiteral("【COM Receive】"), Hex(EncodeComReadReply(SimParams()))}));
    EXPECT_EQ(W().GetForm(), ShowParams(SimParams()));
    EXPECT_EQ(W().Cm1().ComHandle(), 0U);
    EXPECT_FALSE(W().Presenter().ComOpened());

    // A set of the changed form: "K" is logged under the "operating" text.
    ParamForm f = W().GetForm();
    f.ModuleIP = "10.9.8.7";
    f.DePort = "4321";
    W().SetForm(f);
    Run("btn_ComSet");
    EXPECT_EQ(W().LogText(), Lines({kDoing, QStringLiteral("setup success")}));
    const QStringList hex = W().HexText().split(QLatin1Char('\n'));
    ASSERT_EQ(hex.size(), 4);
    EXPECT_EQ(hex[0], QStringLiteral("【COM Send】"));
    EXPECT_EQ(hex[1].size(), 31 * 3);
    EXPECT_TRUE(hex[1].startsWith(QStringLiteral("55 BA ")));
    EXPECT_EQ(hex[3], QStringLiteral("4B "));
    const std::string state = ReadFile(stateFile);
    EXPECT_NE(state.find("\"module_ip\":\"10.9.8.7\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"dest_port\":4321"), std::string::npos) << state;
}

TEST_F(SerialWindowTest, TimeoutAfterOneAndAHalfSecondsPortClosedAfterTwo) {
    StartSim({"--silent"});
    // What the views and the port show while the command waits.
    QString logAt1400, logAt1700;
    std::uint32_t handleAt1900 = 0;
    QTimer::singleShot(1400, [&] { logAt1400 = W().LogText(); });
    QTimer::singleShot(1700, [&] { logAt1700 = W().LogText(); });
    QTimer::singleShot(1900, [&] { handleAt1900 = W().Cm1().ComHandle(); });
    const qint64 ms = Run("btn_ComRead");
    EXPECT_EQ(logAt1400, kDoing);
    EXPECT_EQ(logAt1700, Lines({kDoing, kTimeout}));
    EXPECT_NE(handleAt1900, 0U);
    EXPECT_GE(ms, 2000);
    EXPECT_EQ(W().LogText(), Lines({kDoing, kTimeout}));
    EXPECT_EQ(W().HexText(), Lines({QStringLiteral("【COM Send】"), QStringLiteral("55 BC ")}));
    EXPECT_EQ(W().Cm1().ComHandle(), 0U);
}

TEST_F(SerialWindowTest, SplitReplyIsShownButNotParsed) {
    StartSim({"--split-gap", "250"});  // far apart even on a busy machine
    const ParamForm before = W().GetForm();
    Run("btn_ComRead");
    const auto reply = EncodeComReadReply(SimParams());
    EXPECT_EQ(W().LogText(), kDoing);  // the timer was stopped: no timeout text
    EXPECT_EQ(W().HexText(),
              Lines({QStringLiteral("【COM Send】"), QStringLiteral("55 BC "),
                     QStringLiteral("【COM Receive】"), Hex(ByteView(reply).first(16)),
                     QStringLiteral("【COM Receive】"), Hex(ByteView(reply).last(16))}));
    EXPECT_EQ(W().GetForm(), before);
}

TEST_F(SerialWindowTest, NothingSentNothingAwaited) {
    // A command that sends nothing has no reply to wait for: no reply timer, no timeout line,
    // the port (when it opened) closed at once. With no serial port and none stored the list
    // offers "No serial port"; after a drop-down on such a machine it is empty and nothing is
    // selected; a Module IP that does not encode is refused before anything is written.
    StartSim({});
    const std::string simPort = sim->Path();
    const std::string stateBefore = ReadFile(stateFile);
    const QString kParamFailure = QStringLiteral("Param Failure，Please try again");
    struct Row {
        const char* name;
        const char* port;  // null: the list emptied by a drop-down
        const char* moduleIp;
        const char* command;
        QString log;
    } rows[] = {
        {"\"No serial port\", read from the menu", "No serial port", nullptr, "N_hide",
         Lines({kDoing, kOccupied, kSendFailure})},
        {"empty list, read from the menu", nullptr, nullptr, "N_hide",
         Lines({kDoing, kOccupied, kSendFailure})},
        {"Module IP 10.210.30.300, set on the module's port", "", "10.210.30.300", "btn_ComSet",
         Lines({kDoing, kParamFailure})},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.port == nullptr)
            W().ClearItems();
        else
            W().SetFirstPortEntry(*r.port ? std::string(r.port) : simPort);
        if (r.moduleIp != nullptr) {
            ParamForm f = W().GetForm();
            f.ModuleIP = r.moduleIp;
            W().SetForm(f);
        }
        W().HexSet("kept");
        if (std::string_view(r.command) == "N_hide") {
            QAction* menuRead = W().findChild<QAction*>(QStringLiteral("N_hide"));
            ASSERT_NE(menuRead, nullptr);
            menuRead->trigger();
        } else {
            Run(r.command);
        }
        EXPECT_EQ(W().LogText(), r.log);
        EXPECT_EQ(W().HexText(), QStringLiteral("kept"));
        EXPECT_EQ(W().Cm1().ComHandle(), 0U);
    }
    EXPECT_EQ(ReadFile(stateFile), stateBefore);
}

TEST_F(SerialWindowTest, CommandStartedDuringTheWaitRunsNestedInside) {
    StartSim({"--silent"});
    // A second read started 1 s into the first: it reopens the port and runs its own wait and
    // close; the first command's close then finds the port closed. The reply timer keeps
    // running from the first send: it fires once, 1.5 s after that send, not 1.5 s after the
    // second. The times are taken as they happen, so a busy machine that runs the timers late
    // moves both and the verdict stays (a restarted timer could not fire before 2.5 s).
    bool nestedRan = false;
    std::uint32_t handleAfterNested = 1;
    QElapsedTimer clock;
    qint64 nestedAt = -1, timeoutAt = -1;
    QTimer::singleShot(1000, [&] {
        nestedAt = clock.elapsed();
        Button("btn_ComRead")->click();
        nestedRan = true;
        handleAfterNested = W().Cm1().ComHandle();
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (timeoutAt < 0 && W().LogText().contains(kTimeout)) timeoutAt = clock.elapsed();
    });
    watch.start(10);
    clock.start();
    const qint64 ms = Run("btn_ComRead");
    watch.stop();
    EXPECT_TRUE(nestedRan);
    EXPECT_EQ(handleAfterNested, 0U);
    EXPECT_GE(ms, 3000);
    EXPECT_LT(ms, 10000);  // no hang
    ASSERT_GE(timeoutAt, 0);
    EXPECT_LT(timeoutAt, nestedAt + 1500) << "the reply timer was started again by the second send";
    EXPECT_EQ(W().LogText(), Lines({kDoing, kTimeout}));
    EXPECT_EQ(W().Cm1().ComHandle(), 0U);
    EXPECT_FALSE(W().Presenter().ComOpened());
}

TEST_F(SerialWindowTest, LineGoneInTheMiddleOfARead) {
    // The module side disappears 300 ms into the read (the simulator is killed, its end of
    // the pseudo-terminal closes) before it answers.
    StartSim({"--late", "1000"});
    QTimer::singleShot(300, [&] { sim->Kill(SIGKILL); });
    const qint64 ms = Run("btn_ComRead");
    EXPECT_GE(ms, 2000);
    EXPECT_LT(ms, 4000);  // no hang
    EXPECT_EQ(W().LogText(), Lines({kDoing, kTimeout}));
    EXPECT_EQ(W().Cm1().ComHandle(), 0U);
    EXPECT_FALSE(W().Presenter().ComOpened());
    // The window goes on: the next read finds the port gone and sends nothing, so it waits
    // for no answer.
    Run("btn_ComRead");
    EXPECT_EQ(W().LogText(), Lines({kDoing, kOccupied, kSendFailure}));
}
