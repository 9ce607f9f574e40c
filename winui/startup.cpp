#include "winui/startup.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <memory>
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

// How long a start waits for the main window of a copy started just before it (which holds
// the guard's lock until its window exists).
constexpr int kGuardWaitMs = 10000;

// A program started from the desktop has no terminal: what the start has to say before the
// main window runs is said in a message box.
void Say(std::string text, UINT icon) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    MessageBoxW(nullptr, Wide(text).c_str(), L"Brenik-Tavrix-Setup",
                MB_OK | MB_SETFOREGROUND | icon);
}

}  // namespace

int RunBrenikSetup(HINSTANCE instance) {
    const std::vector<std::string> args = Arguments();
    if (const EarlyOption early = FindEarlyOption(args); early != EarlyOption::None) {
        Say(EarlyOptionText(early), MB_ICONINFORMATION);
        return 0;
    }
    // Words the window does not know (a file dropped on the program) are named in its log.
    const StartOptionsResult options = ParseStartOptions(args);
    std::string said;
    if (const int status = ApplyStartOptions(options, said); status >= 0) {
        Say(said, MB_ICONERROR);
        return status;
    }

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
    const InstanceGuard::Outcome outcome = guard.Acquire(kGuardWaitMs);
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
    // thread's memory. The guard gets the window's handle as soon as the window exists, so a
    // later start finds it while the controls are still being made.
    Tfrm_About about;
    auto mainWindow = std::make_unique<Tfrm_Main>();
    std::string failure;
    try {
        if (!mainWindow->Create(instance, [&guard](HWND made) {
                guard.PublishWindow(reinterpret_cast<std::uintptr_t>(made));
            }))
            failure =
                "the system refused the window (error " + std::to_string(GetLastError()) + ")";
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        // The half-made window goes first: a later start then finds no window and runs. Its
        // end asks the message loop to quit, which would close the box at once: taken back.
        mainWindow.reset();
        MSG quit;
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        Say("brenik-setup: the main window could not be created: " + failure, MB_ICONERROR);
        return 1;
    }
    if (requestsHandled) mainWindow->SetWakeHandle(TerminationWakeHandle());
    mainWindow->FormCreate();
    // Closed while an error of the creation was shown (a termination request).
    if (mainWindow->Closed()) return 0;
    if (const std::string line = IgnoredWordsLine(options.options.ignored); !line.empty())
        mainWindow->LogLine(line);
    about.Prepare(instance, mainWindow->Handle());
    mainWindow->SetAbout(&about);
    if (mainWindow->WakeSignalled()) mainWindow->HandleQuitRequest();

    // 4. The message loop until the main window closes.
    ShowWindow(mainWindow->Handle(), SW_SHOWNORMAL);
    UpdateWindow(mainWindow->Handle());
    const int status = mainWindow->RunMessageLoop(options.options.exitWhenShown);
    mainWindow->SetAbout(nullptr);
    return status;
}

}  // namespace brenik::winui
