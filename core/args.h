// The command-line parser of brenikctl and brenik-sim: positional words, "--name value",
// "--name=value" and flags; and the text files that options name.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenik {

// Exit codes of brenikctl and brenik-sim.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A failure of the command itself (exit 1); the message goes to stderr.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::string name;  // without the leading "--"
    bool takesValue = true;
};

// The word that asks a command for the options it takes instead of running it (brenikctl
// answers it for the shell completion).
inline constexpr std::string_view kListOptionsWord = "--list-options";

// Thrown by Args, before anything is parsed, when the words hold kListOptionsWord: carries the
// options the command takes. A program that does not answer it reports it as what it is there,
// an unknown option.
struct OptionListWanted : UsageError {
    explicit OptionListWanted(std::vector<OptionSpec> taken)
        : UsageError("unknown option " + std::string(kListOptionsWord)),
          options(std::move(taken)) {}
    std::vector<OptionSpec> options;
};

class Args {
  public:
    // Throws UsageError on an unknown option, a missing value, or an option with a value given
    // twice (no later value silently wins); a flag given twice is the same flag. Throws
    // OptionListWanted when a word (before "--") is kListOptionsWord.
    Args(const std::vector<std::string>& words, const std::vector<OptionSpec>& spec);

    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    std::optional<std::string> Get(const std::string& name) const;
    std::string GetOr(const std::string& name, const std::string& def) const;
    // Integer within [min, max] (base 10, or 0 for C-style 0x.. hex); UsageError otherwise.
    long GetInt(const std::string& name, long def, long min, long max, int base = 10) const;
    const std::vector<std::string>& Positional() const { return positional_; }
    // UsageError naming both when options `a` and `b` were both given.
    void RefuseTogether(const std::string& a, const std::string& b) const;
    // UsageError when "-" (standard input) is given for more than one file, as options or
    // arguments: it can be read only once, and the second would read nothing.
    void RefuseStandardInputTwice() const;

  private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

// A MAC given on the command line: 12 hex digits, optionally separated by ':', '-' or spaces.
// Returns the 12 upper-case digits; UsageError otherwise.
std::string NormalizeMacOption(const std::string& text);

// The text without one leading UTF-8 byte-order mark (EF BB BF), which spreadsheet programs
// and some editors put at the start of the files they save.
std::string_view WithoutByteOrderMark(std::string_view text);

// The text of an input file as UTF-8: without a leading UTF-8 byte-order mark, and converted
// from UTF-16 (little or big endian) when it starts with that byte-order mark, as Windows
// PowerShell 5 writes files. An odd last byte or an unpaired surrogate becomes U+FFFD.
std::string TextFileToUtf8(std::string_view bytes);

// The most an option file may hold (a plan of thousands of modules is far less).
inline constexpr std::size_t kMaxOptionFileBytes = 8u << 20;

// The whole text of a file named on the command line (a plan, a parameter file, a set code
// file, a settings file) as TextFileToUtf8 gives it. Regular files only, opened
// without blocking, at most kMaxOptionFileBytes; with stdinAllowed, "-" is standard input
// (within the same bound). UsageError "LABEL PATH: cannot read: REASON" or "LABEL PATH:
// larger than 8 MiB, ..." otherwise (LABEL is the option, or empty).
std::string ReadOptionFile(const std::string& path, const std::string& label,
                           bool stdinAllowed = false);

// Part of an outside text for a message: control characters (NUL, ESC and the C1 controls
// included, so that no escape sequence reaches a terminal) and bytes that are no UTF-8 as
// \xNN, at most about `most` bytes, the length said when it was cut.
std::string Excerpt(std::string_view text, std::size_t most = 40);
// The whole text shown as Excerpt shows it.
std::string ShownText(std::string_view text);

}  // namespace brenik
