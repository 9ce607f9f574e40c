// brenikctl lang-file: write a fresh language file from the built-in texts, exactly as the
// desktop program writes it on its first start.

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "core/args.h"
#include "core/paths.h"
#include "core/sys_error.h"
#include "lang/lang.h"

namespace brenik::cli {

namespace {

// Built at run time because the folder sentence and the examples come from HelpOfThisSystem for
// the running platform.
std::string Help() {
    const PlatformHelp& h = HelpOfThisSystem();
    return std::string(
               "Usage: brenikctl lang-file PATH [--force]\n"
               "Writes the language file (QeltLang.txt) from the built-in texts: three header "
               "lines and\n"
               "one 'key|Chinese|English' line per text, GBK, CR LF line ends. When PATH is a "
               "folder the\n") +
           h.folderPath +
           "An existing file is left alone unless --force is given; the file is replaced as a "
           "whole,\n"
           "never left half-written.\n\nExamples:\n" +
           h.langFileExamples;
}

}  // namespace

int CmdLangFile(const Words& words) {
    if (WantsHelp(words)) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    Args args(words, {{"force", false}});
    if (args.Positional().size() != 1)
        throw UsageError(args.Positional().empty() ? "missing PATH" : "give exactly one PATH");
    std::string path = args.Positional().front();
    // The device-name check comes before any folder is made or file written; a non-empty name from
    // ReservedDeviceName refuses the path.
    if (const std::string device = ReservedDeviceName(path); !device.empty())
        throw UsageError(path + ": " + device +
                         " is a reserved device name of Windows, not a file; give another name");
    // A trailing separator on a path that is not yet a folder asks for a folder; MakeFolders
    // returns an errno-style code, non-zero on failure.
    if (EndsWithSeparator(path) && !IsFolder(path)) {
        // The desktop program makes its folder on its first start; this makes it beforehand.
        if (int err = MakeFolders(path); err != 0)
            throw CommandError("cannot make the folder " + path + ": " + ErrnoText(err));
    }
    // A folder, given or just made, gets kLanguageFileName appended; any other path is the file
    // itself.
    if (IsFolder(path)) path = InFolder(path, std::string(kLanguageFileName));

    TLangList table;
    AddBuiltinTexts(table);
    // Without --force, false from WriteNewLanguageFile means the file exists; a LangFileError from
    // either writer becomes a CommandError naming the path.
    try {
        if (args.Has("force")) {
            table.WriteLanguageFile(path);
        } else if (!table.WriteNewLanguageFile(path)) {
            throw CommandError(path + " exists; use --force to replace it");
        }
    } catch (const LangFileError& e) {
        throw CommandError("cannot write " + path + ": " + e.what());
    }
    // The final path is printed, so a folder argument shows where the file went.
    std::printf("%s\n", path.c_str());
    return kExitOk;
}

}  // namespace brenik::cli
