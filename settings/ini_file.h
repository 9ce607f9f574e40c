// INI files with the private-profile rules: "[Section]" lines and "Key=Value" lines; section
// and key names match without regard to ASCII letter case; blanks around names and values are
// ignored; the first matching section and the first matching key in it count; a missing file,
// section or key gives the caller's default. Writing replaces a value in place, adds a new key
// at the end of its section and a new section at the end of the file. The file is GBK on disk
// (or UTF-8 or UTF-16 with a byte-order mark, as an editor saved it, and then written back so)
// and UTF-8 here; lines nobody writes to keep their bytes exactly. A quoted value keeps its
// quotes: blanks are the only thing taken off a value.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/text_encoding.h"

namespace brenik {

// Longest value a read returns, in characters; a longer value is cut.
inline constexpr std::size_t kIniMaxValueChars = 2047;

// Integer form of a value: a text longer than two characters starting with "0x" or "0X" is
// hexadecimal from its third character on (at most 32 bits, taken as a signed 32-bit number);
// anything else must be a decimal number with an optional sign within the int range.
// nullopt for anything else.
std::optional<int> ParseIniInteger(std::string_view text);

// The content of one INI file, in memory.
class IniDocument {
  public:
    // From the file's bytes: GBK, or UTF-8 or UTF-16 when a byte-order mark says so (editors
    // save so). Bytes that do not decode read as U+FFFD in names and values; such lines are
    // written back unchanged unless a different value is written to their key, and
    // UndecodableLines() names them.
    static IniDocument Parse(std::string_view fileBytes);
    // The file's bytes in the encoding it was read in (a new document: GBK): unchanged lines
    // as they were, new and replaced lines with CR LF.
    std::string Bytes() const;
    TextEncoding Encoding() const { return encoding_; }
    // Numbers (from 1) of the lines that are not valid text in the file's encoding.
    std::vector<std::size_t> UndecodableLines() const;

    // The value, blanks removed and cut to kIniMaxValueChars; nullopt when absent.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // A missing key or a value that is not a number gives def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // Read as an integer with default 1 or 0; any non-zero number is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Section and key are plain names (no brackets, "=" or line breaks). A line break in a
    // value would end the line in the file, so CR and LF in values are written as spaces.
    // Writing the value a key already has leaves its line as it is.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Every line blank, a comment (';'), a section or a key inside a section: what this
    // program writes. A shell start-up file or most other text files are not.
    bool LooksLikeIni() const;
    // The number of "[Section]" lines.
    std::size_t SectionCount() const;

  private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string raw;   // bytes of the line without its line end, in the file's encoding
        std::string end;   // CR LF, LF or nothing (last line without one), in that encoding
        std::string text;  // the line as UTF-8
        bool undecodable = false;
        Kind kind = Kind::Other;
        std::string name;   // section or key name, UTF-8, blanks removed
        std::string value;  // key value, UTF-8, blanks removed
    };
    Line MakeLine(std::string raw, std::string end) const;
    Line TextLine(std::string utf8Text, std::string end) const;
    long FindSection(std::string_view section) const;  // -1 when absent
    long SectionEnd(long sectionLine) const;           // index of the next section line or size
    long FindKey(std::string_view section, std::string_view key) const;
    void InsertLine(std::size_t at, std::string utf8Text);
    void CompleteHalfUnit();

    std::vector<Line> lines_;
    TextEncoding encoding_ = TextEncoding::Gbk;
};

// A failed write: the text is "Unable to write to <full path> (<reason>)"; the subject is the
// path.
class IniWriteError : public Error {
  public:
    IniWriteError(const std::string& path, const OsCause& cause);
    // A link that is not followed: the reason says so; the kind is Denied, with no system cause.
    enum RefusedLink { kRefusedLink };
    IniWriteError(const std::string& path, RefusedLink);
};

// An INI file addressed by its full path. Nothing is cached: every read reads the file, and
// every write reads it, changes it and replaces it atomically (temporary file in the same
// folder, flushed to disk, renamed over the old one), so the file is always either the old or
// the new complete file.
class TIniFile {
  public:
    explicit TIniFile(std::string path) : path_(std::move(path)) {}
    const std::string& FileName() const { return path_; }

    // The current content; a missing or unreadable file reads as empty.
    IniDocument Load() const;
    // The same reading, saying why it failed (as ReadWholeFile does: no cause when read); the
    // window and the command line read the file so.
    OsCause Read(IniDocument& doc) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Each write is one atomic replacement of the file. Throws IniWriteError when the file
    // cannot be written: a read-only file (no write permission bit, or no write access), a
    // folder that refuses the new file, an existing file that cannot be read (it is never
    // replaced by a file without its content), a full disk.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Applies edit to the current content and stores the result with one atomic replacement:
    // either every change of the edit reaches the file or none does. Throws IniWriteError.
    void Update(const std::function<void(IniDocument&)>& edit);

  private:
    std::string path_;
};

}  // namespace brenik
