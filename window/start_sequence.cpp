/*
 * Handles the setup program's command line and start-up. It answers --help and --version early,
 * parses --files-folder and --exit-when-shown, and then uses the chosen files folder, creating it
 * when needed. It also turns the single-instance check into a run decision and a stderr line, and
 * removes stale temporary saves of the settings and language files. Last come two lock-free flags:
 * QueueTerminationRequests arms them, RequestQuit records a quit only once they are armed, and
 * QuitRequested reads the request.
 */
#include "window/start_sequence.h"

#include <atomic>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/atomic_file.h"
#include "core/files_folder.h"
#include "lang/lang.h"
#include "settings/settings.h"
#include "window/version.h"

namespace brenik {

namespace {

// Paths are UTF-8 inside the program; the library's own narrow form is the system's code page
// on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
    // The string's bytes are taken as UTF-8 code units.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

constexpr auto kSeparator = std::filesystem::path::preferred_separator;

// The path's bytes as UTF-8, in a plain string.
std::string Utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

}  // namespace

// The first --help, -h or --version anywhere wins, even where it stands as an option's value:
// "--files-folder --help" gives Help.
EarlyOption FindEarlyOption(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") return EarlyOption::Help;
        if (a == "--version") return EarlyOption::Version;
    }
    return EarlyOption::None;
}

// Takes --exit-when-shown, "--files-folder X" and "--files-folder=X". Other words are collected
// when unknown words are Ignored, and end the parse otherwise. Any failure clears the options and
// gives the message followed by the usage.
StartOptionsResult ParseStartOptions(const std::vector<std::string>& args, UnknownWords unknown) {
    StartOptionsResult r;
    const auto fail = [&r](const std::string& why) {
        r.ok = false;
        r.options = {};
        r.error = "brenik-setup: " + why + "\n" + kSetupUsage;
        return r;
    };
    constexpr std::string_view kFolder = "--files-folder";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "--exit-when-shown") {
            r.options.exitWhenShown = true;
            continue;
        }
        if (a == kFolder) {
            if (i + 1 >= args.size()) return fail("--files-folder needs a folder");
            value = args[++i];
        } else if (a.rfind(std::string(kFolder) + "=", 0) == 0) {
            value = a.substr(kFolder.size() + 1);
        } else if (unknown == UnknownWords::Ignored) {
            r.options.ignored.push_back(a);
            continue;
        } else {
            return fail("unknown option '" + a + "'");
        }
        // Both "--files-folder" at the end and "--files-folder=" with nothing after it fail here.
        if (value.empty()) return fail("--files-folder needs a folder");
        if (!r.options.filesFolder.empty())
            return fail("--files-folder given twice; give one folder");
        // Absolute, without "." or ".." steps or a closing separator (a root keeps
        // its own, as in "C:\ "); links stay as named.
        const std::filesystem::path path =
            std::filesystem::absolute(PathOf(value)).lexically_normal();
        std::string folder = Utf8(path);
        // Trailing '/' or native separators are dropped, but never into the root: "/data/x/"
        // becomes "/data/x", while "/" stays "/".
        const std::size_t root = Utf8(path.root_path()).size();
        while (folder.size() > root &&
               (folder.back() == '/' || folder.back() == static_cast<char>(kSeparator)))
            folder.pop_back();
        r.options.filesFolder = folder;
    }
    return r;
}

std::string EarlyOptionText(EarlyOption option) {
    switch (option) {
        case EarlyOption::Help:
            return kSetupUsage;
        case EarlyOption::Version:
            return "brenik-setup " + GetVersionText() + "\n";
        case EarlyOption::None:
            break;
    }
    return {};
}

// Returns 0 after printing the help or version, and -1 when neither was asked for.
int AnswerEarlyOption(const std::vector<std::string>& args, std::FILE* out) {
    const EarlyOption option = FindEarlyOption(args);
    if (option == EarlyOption::None) return -1;
    std::fputs(EarlyOptionText(option).c_str(), out);
    return 0;
}

// Returns 2 for a bad command line, 1 when the files folder cannot be used, and -1 otherwise, with
// said holding the message.
int ApplyStartOptions(const StartOptionsResult& result, std::string& said) {
    said.clear();
    if (!result.ok) {
        said = result.error;
        return 2;
    }
    if (!result.options.filesFolder.empty()) {
        said = UseFilesFolder(result.options.filesFolder);
        if (!said.empty()) return 1;
    }
    return -1;
}

// Prints whatever the other overload said, which is nothing on -1.
int ApplyStartOptions(const StartOptionsResult& result, std::FILE* err) {
    std::string said;
    const int status = ApplyStartOptions(result, said);
    std::fputs(said.c_str(), err);
    return status;
}

// "" when there is nothing to list; otherwise each word is quoted after the lead-in.
std::string IgnoredWordsLine(const std::vector<std::string>& words) {
    if (words.empty()) return {};
    std::string line = "Not used from the command line:";
    for (const std::string& w : words) line += " \"" + w + "\"";
    return line;
}

// Refuses a path that exists but is not a folder. Errors from creating the folders go into ec and
// are caught by the folder check after it. The folder is stored with a trailing "/".
std::string UseFilesFolder(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path path = PathOf(folder);
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        return "brenik-setup: --files-folder " + folder + " is not a folder\n";
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec))
        return "brenik-setup: cannot create the files folder " + folder + "\n";
    SetFilesFolder(folder + "/");
    return {};
}

// A second copy never runs, and the line says whether the first copy answered. A failed check
// still runs, with a line giving why.
GuardVerdict JudgeGuard(bool alreadyRunning, bool answered, bool failed, const std::string& why) {
    GuardVerdict v;
    if (alreadyRunning) {
        v.run = false;
        v.stderrLine = std::string("brenik-setup: already running; ") +
                       (answered ? "the running copy was brought to the front"
                                 : "the running copy did not answer") +
                       "\n";
        return v;
    }
    if (failed)
        v.stderrLine = "brenik-setup: cannot check for another running copy (" + why +
                       "); running without that check\n";
    return v;
}

// Clears the temporary files that interrupted saves of the settings and language files left in the
// files folder.
void RemoveStaleSaves() {
    for (std::string_view name : {kSettingsFileName, kLanguageFileName})
        RemoveStaleTemporaries(FilesFolder() + std::string(name));
}

namespace {
// g_queued: quit requests are taken; g_requested: one was made and not yet cleared.
std::atomic<bool> g_queued{false};
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
}  // namespace

void QueueTerminationRequests() {
    g_queued.store(true);
}

bool QuitRequested() {
    return g_requested.load();
}

void ClearQuitRequest() {
    g_requested.store(false);
}

// A quit is recorded only after QueueTerminationRequests; the return value says whether it was
// recorded.
bool RequestQuit() {
    if (!g_queued.load()) return false;
    g_requested.store(true);
    return true;
}

}  // namespace brenik
