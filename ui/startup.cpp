#include "ui/startup.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "serial/port_list.h"
#include "ui/app_icon.h"
#include "ui/main_window.h"
#include "ui/run_once.h"
#include "ui/shown_probe.h"
#include "ui/ui_fonts.h"
#include "window/display_check.h"
#include "window/start_sequence.h"
#include "window/version.h"

namespace brenik::ui {

namespace {

// A termination signal ends the program in every state: also while a message box is shown
// (an error of the window's creation, such as port 1500 taken, before the event loop runs;
// or an error of saving while closing). Boxes on screen are closed, later messages go to
// standard error instead of a box, and the window closes the normal way, which saves.
void CloseOnTerminationSignals(Tfrm_Main& window) {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(TerminationWakeHandle()),
                                         QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        DrainTerminationWake();
        if (!QuitRequested()) return;
        window.SetMessageSink([](const QString& text, bool) {
            std::fprintf(stderr, "brenik-setup: %s\n", text.toLocal8Bit().constData());
        });
        for (int i = 0; i < 16; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) break;
            modal->close();  // a message box's exec() returns
        }
        window.close();
        // Ends app.exec(); before it runs, the start-up sees the closed window instead.
        QApplication::quit();
    });
}

}  // namespace

int RunBrenikSetup(int argc, char** argv) {
    // Options that need no display.
    if (const int status = AnswerEarlyOption(
            std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), stdout);
        status >= 0)
        return status;
    if (DisplayMissing(argc, argv, [](const char* name) { return std::getenv(name); })) {
        std::fputs(NoDisplayText("brenik-setup").c_str(), stderr);
        return 1;
    }

    // 1. The application. Where its platform cannot start (a display that is named but not
    // reachable), Qt ends the process with an abort and a hint to reinstall; say what is wrong
    // and end with the exit code of every other start-up failure instead.
    static QtMessageHandler qtHandler = nullptr;
    qtHandler = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtFatalMsg) {
                std::fputs(DisplayUnusableText("brenik-setup").c_str(), stderr);
                std::_Exit(1);
            }
            if (qtHandler != nullptr)
                qtHandler(type, context, text);
            else
                std::fprintf(stderr, "%s\n",
                             qFormatLogMessage(type, context, text).toLocal8Bit().constData());
        });
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    QApplication::setApplicationName(QStringLiteral("brenik-setup"));
    QApplication::setApplicationVersion(QString::fromStdString(GetVersionText()));
    QGuiApplication::setDesktopFileName(QStringLiteral("brenik-setup"));
    QApplication::setWindowIcon(AppIcon());
    std::vector<std::string> rest;
    for (const QString& a : QApplication::arguments().mid(1)) rest.push_back(a.toStdString());
    const StartOptionsResult options = ParseStartOptions(rest);
    if (const int status = ApplyStartOptions(options, stderr); status >= 0) return status;
    const bool exitWhenShown = options.options.exitWhenShown;

    const bool signalsHandled = InstallTerminationRequests();

    // 2. One running copy per files folder: a later start brings the first one forward and
    // ends. A guard that cannot be set up leaves this copy running, unguarded.
    TRunOnce guard;
    const bool running = guard.AlreadyRunning();
    const GuardVerdict verdict = JudgeGuard(running, guard.RunningCopyAnswered(), guard.Failed(),
                                            guard.ErrorText().toStdString());
    if (!verdict.stderrLine.empty()) std::fputs(verdict.stderrLine.c_str(), stderr);
    if (!verdict.run) return verdict.exitStatus;
    // Temporary files of saves that were killed; this is the only copy using the folder.
    RemoveStaleSaves();

    QueueTerminationRequests();

    // 3. The main window (its creation steps); the About window is made when it is first
    // shown. What the creation steps read (the language file, the settings file, the port
    // list) is read on a worker thread meanwhile: loading the style and the fonts and making the
    // controls take the longest.
    std::future<StartInputs> inputs = std::async(
        std::launch::async, [] { return ReadStartInputs([] { return ListComPorts(); }); });
    InstallAppLook(app);
    Tfrm_Main mainWindow;
    if (signalsHandled) CloseOnTerminationSignals(mainWindow);
    mainWindow.FormCreate(inputs.get());
    // Closed while an error of the creation was shown (a termination signal).
    if (mainWindow.Closed()) return 0;
    mainWindow.MakeAboutWindowWhenFirstShown();
    guard.SetRaiseHandler([&mainWindow] { mainWindow.BringToFront(); });

    // 4. The event loop until the main window closes.
    mainWindow.show();
    if (exitWhenShown) new TShownProbe(&mainWindow, [&mainWindow] { mainWindow.close(); });
    const int status = app.exec();
    mainWindow.FormClose();
    return status;
}

}  // namespace brenik::ui
