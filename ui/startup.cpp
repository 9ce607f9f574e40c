#include "ui/startup.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/atomic_file.h"
#include "core/files_folder.h"
#include "lang/lang.h"
#include "settings/settings.h"
#include "ui/about_window.h"
#include "ui/app_icon.h"
#include "ui/display_check.h"
#include "ui/main_window.h"
#include "ui/run_once.h"
#include "ui/shown_probe.h"
#include "ui/ui_fonts.h"
#include "ui/version.h"

namespace brenik {

namespace {

constexpr const char* kUsage =
    "Usage: brenik-setup [--files-folder DIR] [--exit-when-shown] [Qt options]\n"
    "  or:  brenik-setup --help | --version\n"
    "Configures Brenik-Tavrix serial-to-Ethernet modules over the LAN or a serial port.\n"
    "One copy runs per user and files folder; starting it again brings the running window to\n"
    "the front.\n"
    "The language file QeltLang.txt, the settings QeltCfg.ini and an optional About.jpg live\n"
    "beside the program; in ~/.config/brenik-tavrix-setup/ (under $XDG_CONFIG_HOME when that\n"
    "is set) when the program lies under a system folder such as /usr or /opt, or when its\n"
    "folder is not writable.\n"
    "  --files-folder DIR  keep those files in DIR instead (created when missing), e.g. for a\n"
    "                      demonstration that must not touch the user's settings\n"
    "  --exit-when-shown   print \"shown\" once the window has been painted, then close it\n"
    "                      (start-up measurements)\n";

int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_queueSignals = 0;

extern "C" void OnTerminationSignal(int sig) {
    if (g_queueSignals == 0) _exit(128 + sig);  // no window yet: nothing to save
    const char c = 1;
    ssize_t n = ::write(g_signalPipe[1], &c, 1);
    (void)n;
}

// SIGTERM, SIGINT and SIGHUP close the main window the normal way, so that the settings are
// saved as on every other close. Until this copy knows it is the running one they end it at
// once; from then on they are queued and handled as soon as the event loop runs.
bool InstallTerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return false;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    return true;
}

// A termination signal ends the program in every state: also while a message box is shown
// (an error of the window's creation, such as port 1500 taken, before the event loop runs;
// or an error of saving while closing). Boxes on screen are closed, later messages go to
// standard error instead of a box, and the window closes the normal way, which saves.
void CloseOnTerminationSignals(Tfrm_Main& window) {
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char buf[16];
        ssize_t n = ::read(g_signalPipe[0], buf, sizeof buf);
        (void)n;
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("brenik-setup %s\n", GetVersionText().c_str());
            return 0;
        }
    }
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
    InstallAppLook(app);
    QStringList rest = QApplication::arguments().mid(1);
    const bool exitWhenShown = rest.removeAll(QStringLiteral("--exit-when-shown")) > 0;
    QString filesFolder;
    for (int i = 0; i < rest.size(); ++i) {
        const QString& a = rest[i];
        QString value;
        if (a == QLatin1String("--files-folder")) {
            if (i + 1 >= rest.size()) {
                std::fprintf(stderr, "brenik-setup: --files-folder needs a folder\n%s", kUsage);
                return 2;
            }
            value = rest[i + 1];
            rest.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--files-folder="))) {
            value = a.mid(int(std::strlen("--files-folder=")));
            rest.remove(i, 1);
        } else {
            continue;
        }
        --i;
        if (value.isEmpty()) {
            std::fprintf(stderr, "brenik-setup: --files-folder needs a folder\n%s", kUsage);
            return 2;
        }
        filesFolder = QDir(value).absolutePath();
    }
    if (!rest.isEmpty()) {
        std::fprintf(stderr, "brenik-setup: unknown option '%s'\n%s",
                     rest.first().toLocal8Bit().constData(), kUsage);
        return 2;
    }

    if (!filesFolder.isEmpty()) {
        const QFileInfo existing(filesFolder);
        if (existing.exists() && !existing.isDir()) {
            std::fprintf(stderr, "brenik-setup: --files-folder %s is not a folder\n",
                         filesFolder.toLocal8Bit().constData());
            return 1;
        }
        if (!QDir().mkpath(filesFolder)) {
            std::fprintf(stderr, "brenik-setup: cannot create the files folder %s\n",
                         filesFolder.toLocal8Bit().constData());
            return 1;
        }
        SetFilesFolder(QFile::encodeName(filesFolder).toStdString() + "/");
    }

    const bool signalsHandled = InstallTerminationSignals();

    // 2. One running copy per files folder: a later start brings the first one forward and
    // ends. A guard that cannot be set up (no private folder for its socket) does not stop
    // the program: it runs without the guard, saying so in one line on standard error.
    TRunOnce guard;
    if (guard.AlreadyRunning()) {
        std::fprintf(stderr, "brenik-setup: already running; %s\n",
                     guard.RunningCopyAnswered() ? "the running copy was brought to the front"
                                                 : "the running copy did not answer");
        return 0;
    }
    if (guard.Failed())
        std::fprintf(stderr, "brenik-setup: running without the check for another copy: %s\n",
                     guard.ErrorText().toLocal8Bit().constData());
    // Temporary files of saves that were killed; this is the only copy using the folder.
    for (std::string_view name : {kSettingsFileName, kLanguageFileName})
        RemoveStaleTemporaries(FilesFolder() + std::string(name));

    g_queueSignals = 1;

    // 3. The main window (its creation steps), then the About window.
    Tfrm_Main mainWindow;
    if (signalsHandled) CloseOnTerminationSignals(mainWindow);
    mainWindow.FormCreate();
    // Closed while an error of the creation was shown (a termination signal).
    if (mainWindow.Closed()) return 0;
    Tfrm_About about;
    about.FormCreate();
    mainWindow.SetAboutWindow(&about);
    guard.SetRaiseHandler([&mainWindow] { mainWindow.BringToFront(); });
    // Closed while an error of the creation was shown (a termination signal).
    if (mainWindow.Closed()) return 0;

    // 4. The event loop until the main window closes.
    mainWindow.show();
    if (exitWhenShown) new TShownProbe(&mainWindow, [&mainWindow] { mainWindow.close(); });
    const int status = app.exec();
    mainWindow.FormClose();
    return status;
}

}  // namespace brenik
