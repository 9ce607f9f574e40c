// The program's start sequence, without a toolkit: its options, the files folder, what the
// single-copy guard's answer means, the temporaries of killed saves, and the request to quit
// that a termination signal (or a console's close on other systems) makes. The toolkit's
// start-up runs these steps in order around its application and windows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace brenik {

// The usage text of --help (the platform's: window/<platform>/setup_usage.cpp).
extern const char* const kSetupUsage;

// What a start does with words of its command line it does not know. A terminal shows a usage
// error (Linux); a window program started by the desktop (a file dropped on it, "Open with")
// has nowhere to show one, so there the window starts and its log names the words (Windows).
enum class UnknownWords { Refused, Ignored };
extern const UnknownWords kSetupUnknownWords;  // the platform's (setup_usage.cpp)

// What the options before the toolkit starts ask for: --help and --version need no display.
enum class EarlyOption { None, Help, Version };
EarlyOption FindEarlyOption(const std::vector<std::string>& args);

// The program's own options, from what the toolkit left of the command line (without the
// program name). A known option used wrongly (--files-folder without a folder) is an error
// under either rule.
struct StartOptions {
    bool exitWhenShown = false;        // --exit-when-shown
    std::string filesFolder;           // --files-folder DIR, absolute; empty: the usual folder
    std::vector<std::string> ignored;  // words not known, in order (UnknownWords::Ignored)
};
struct StartOptionsResult {
    bool ok = true;
    StartOptions options;
    std::string error;  // with the usage; exit status 2
};
StartOptionsResult ParseStartOptions(const std::vector<std::string>& args,
                                     UnknownWords unknown = kSetupUnknownWords);

// The answer to --help (the usage) or --version (the program's name and version); empty for None.
std::string EarlyOptionText(EarlyOption option);
// --help or --version answered on `out` before anything else starts: the program's exit status,
// or -1 when neither was asked for.
int AnswerEarlyOption(const std::vector<std::string>& args, std::FILE* out);
// The options put in use: a usage error (status 2) or a files folder that cannot be used
// (status 1), with what to say in `said`; -1 (and nothing said) when the start goes on.
int ApplyStartOptions(const StartOptionsResult& result, std::string& said);
// The same, said on `err`.
int ApplyStartOptions(const StartOptionsResult& result, std::FILE* err);

// The operation log's line naming the words of the command line that were ignored; empty when
// there were none.
std::string IgnoredWordsLine(const std::vector<std::string>& words);

// Creates the files folder when missing and makes it the files folder. The error line (exit
// status 1), or "" when the folder is in use.
std::string UseFilesFolder(const std::string& folder);

// What the single-copy guard's answer means for this start.
struct GuardVerdict {
    bool run = true;         // this copy goes on
    int exitStatus = 0;      // when it does not
    std::string stderrLine;  // said on standard error, empty: nothing
};
// `alreadyRunning`: another copy runs (`answered`: it was brought to the front); `failed`: the
// guard could not be set up (`why`). A guard that cannot be set up does not keep the user from
// the program: it runs unguarded, with one line on standard error.
GuardVerdict JudgeGuard(bool alreadyRunning, bool answered, bool failed, const std::string& why);

// Removes the temporary files of saves that were killed (settings and language file); only the
// running copy does this.
void RemoveStaleSaves();

// Termination requests. Until the running copy is decided they end the program at once (there
// is nothing to save); from then on they only set the request, and the window's event loop is
// woken to close the main window the normal way, which saves.
void QueueTerminationRequests();
bool QuitRequested();
void ClearQuitRequest();
// Called by the platform's handler (async-signal-safe): true when the request was queued, false
// when the program must end at once.
bool RequestQuit();

// Platform: installs the handlers (SIGTERM, SIGINT, SIGHUP on Linux). False when they could not
// be installed (termination then ends the program as the system does).
bool InstallTerminationRequests();
// Platform: the handle a toolkit's event loop watches for a request (a descriptor on Linux), and
// the call that empties it after a wake-up.
long long TerminationWakeHandle();
void DrainTerminationWake();

}  // namespace brenik
