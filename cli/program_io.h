// The program's words and standard streams, per platform (cli/<platform>/program_io.cpp).
#pragma once

#include <string>
#include <vector>

namespace brenik::cli {

// The command-line words after the program name, as UTF-8 (on Windows taken from the wide
// command line, so that any name survives whatever the system's code page).
std::vector<std::string> CommandWords(int argc, char** argv);

// For the life of the program: the UTF-8 text written to standard output and error reaches
// a console as wide characters (Windows), and a pipe or file as the bytes written, LF line
// ends unchanged. On Linux nothing needs doing.
class StandardStreams {
  public:
    StandardStreams();
    ~StandardStreams();  // everything written has been shown
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;
};

// True when standard output and standard error lead to one file (one terminal, or both
// redirected to the same file): then a line written to both would be seen twice.
bool OutputAndErrorAreOneFile();

// Calls `handler` when the user interrupts the program (Ctrl-C); the handler may only set a
// flag that the program looks at.
void OnUserInterrupt(void (*handler)(int));

}  // namespace brenik::cli
