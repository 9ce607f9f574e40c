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

// True when standard output shows on a terminal (on Windows a console, which the text reaches
// through StandardStreams' pipe).
bool OutputIsTerminal();

// True when standard output and standard error lead to one file (one terminal, or both
// redirected to the same file): then a line written to both would be seen twice.
bool OutputAndErrorAreOneFile();

// Ctrl-C and Ctrl-Break (on Windows the console's events, on Linux SIGINT), for every command:
// unless a command watches for them itself, an interrupt writes "brenikctl: interrupted
// (Ctrl-C): NOTE" on standard error, NOTE being the last text given to InterruptNote (what the
// command has sent so far), shows what was already written, and ends the program with exit code
// 130. Installed once at start.
void HandleInterrupts();
// What an interrupt at this point would leave behind ("no set was sent ...", "the set was sent
// ..."); kept until the next call. Called from the command's own thread.
void InterruptNote(const std::string& note);
// For a command that stops by itself: an interrupt then only calls `handler`, which may only set
// a flag that the command looks at.
void OnUserInterrupt(void (*handler)(int));

// The note as the interrupt handlers read it (safe inside a signal handler).
const char* CurrentInterruptNote();

}  // namespace brenik::cli
