// Where the language file, the settings file and About.jpg live: the folder of the running
// program, or the user's configuration folder when the program's folder is not writable or
// belongs to the system (a program installed under /usr, /opt, ... run by root).
#pragma once

#include <string>

namespace brenik {

// The folder, ending in '/'. Decided once, on first use, unless SetFilesFolder was called.
std::string FilesFolder();
// Tests and the demo point the files elsewhere. An empty text returns to the automatic choice.
void SetFilesFolder(const std::string& folder);
// The files folder of a program living in `programFolder` (the rule FilesFolder applies to the
// running program; the command-line tool uses it to find the window's settings).
std::string FilesFolderFor(const std::string& programFolder);
// The folder of the running executable, ending in '/'.
std::string ProgramFolder();
// True for a folder of a system installation (/usr, /bin, /sbin, /lib*, /opt, /snap and
// below), which never holds the files even where the user may write it.
bool IsSystemFolder(const std::string& folder);

}  // namespace brenik
