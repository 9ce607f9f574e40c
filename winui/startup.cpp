#include "winui/startup.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/files_folder.h"
#include "core/instance_guard.h"
#include "window/start_sequence.h"
#include "winui/about_window.h"
#include "winui/main_window.h"
#include "winui/view_adapters.h"

namespace brenik::winui {

namespace {

// The words of the command line after the program's name, in UTF-8.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8(words[i]));
    LocalFree(words);
    return args;
}

// How long a later start waits for the running copy to come forward.
constexpr int kGuardReplyMs = 5000;

}  // namespace

int RunBrenikSetup(HINSTANCE instance) {
    const std::vector<std::string> args = Arguments();
    if (const int status = AnswerEarlyOption(args, stdout); status >= 0) return status;
    const StartOptionsResult options = ParseStartOptions(args);
    if (const int status = ApplyStartOptions(options, stderr); status >= 0) return status;

    // 1. The application: the pixel layout is scaled to the screen's density by the window
    // itself (the manifest says so too), and the common controls are registered.
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES |
                                                       ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    const bool requestsHandled = InstallTerminationRequests();

    // 2. One running copy: a later start brings the first one forward and ends. A guard that
    // cannot be set up leaves this copy running, unguarded.
    InstanceGuard guard({}, FilesFolder());
    const InstanceGuard::Outcome outcome = guard.Acquire(kGuardReplyMs);
    const GuardVerdict verdict =
        JudgeGuard(outcome == InstanceGuard::Outcome::Running, guard.Answered(),
                   outcome == InstanceGuard::Outcome::Failed, guard.ErrorText());
    if (!verdict.stderrLine.empty()) std::fputs(verdict.stderrLine.c_str(), stderr);
    if (!verdict.run) return verdict.exitStatus;
    // Temporary files of saves that were killed; this is the only copy using the folder.
    RemoveStaleSaves();
    QueueTerminationRequests();

    // 3. The main window (its creation steps); the About window is made when it is first
    // shown. It is declared first so that it outlives the main window that shows it. The
    // creation steps read their files in place: reading them on a worker thread, as the Qt
    // window does while Qt loads its fonts, made no measurable difference here and added a
    // thread's memory.
    TWinAbout about;
    TWinMainWindow mainWindow;
    if (!mainWindow.Create(instance)) {
        std::fputs("brenik-setup: the main window could not be created\n", stderr);
        return 1;
    }
    guard.PublishWindow(reinterpret_cast<std::uintptr_t>(mainWindow.Handle()));
    if (requestsHandled) mainWindow.SetWakeHandle(TerminationWakeHandle());
    mainWindow.FormCreate();
    // Closed while an error of the creation was shown (a termination request).
    if (mainWindow.Closed()) return 0;
    about.Prepare(instance, mainWindow.Handle());
    mainWindow.SetAbout(&about);
    if (mainWindow.WakeSignalled()) mainWindow.HandleQuitRequest();

    // 4. The message loop until the main window closes.
    ShowWindow(mainWindow.Handle(), SW_SHOWNORMAL);
    UpdateWindow(mainWindow.Handle());
    const int status = mainWindow.RunMessageLoop(options.options.exitWhenShown);
    mainWindow.SetAbout(nullptr);
    return status;
}

}  // namespace brenik::winui
