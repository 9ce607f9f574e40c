// The language table: built-in texts plus the language file's overrides, and the one lookup
// every other part of the program uses, LangText(key).
//
// Texts are UTF-8 inside the program. The language file is GBK (code page 936) on disk and is
// converted when it is written and read (see core/gbk.h); a file an editor saved as UTF-8 or
// UTF-16 with a byte-order mark reads as well (core/text_encoding.h).
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/text_encoding.h"

namespace brenik {

// Name of the language file in the files folder.
inline constexpr std::string_view kLanguageFileName = "QeltLang.txt";

// Language file constants.
inline constexpr std::string_view kFieldSeparator = "|";
inline constexpr std::string_view kLineBreakSign = "///";
inline constexpr char kCommentChar = ';';

// The first three lines of a written language file (UTF-8 here; GBK in the file).
inline constexpr std::string_view kLangFileHeader1 =
    ";语言文件格式为: 名称|中文|英文，竖线分割，逗号与分号为注释，///为换行，空行自动忽略";
inline constexpr std::string_view kLangFileHeader2 =
    ";Language file format: Name|Chinese|English，vertical is delimiter， comma or semicolon is "
    "Comments，///is newline，Empty lines automatically ignored";
inline constexpr std::string_view kLangFileHeader3 = " ";

// A language file that could not be created, written or read. what() is the system's text for
// the error (as ErrnoText gives it); Subject() is the file, Cause() the errno value.
class LangFileError : public Error {
  public:
    LangFileError(std::string path, const OsCause& cause);
};

class TLangList {
  public:
    // Appends one built-in row; no check for duplicates.
    void AddText(std::string key, std::string chinese, std::string english);
    // Key, then Chinese text, then English text; file layer first, then the built-in layer;
    // ASCII letters compare without regard to case, everything else exactly; the first match
    // wins; a text found nowhere comes back unchanged.
    std::string GetText(std::string_view text) const;

    // If no file exists at path, WriteLanguageFile(path); then ReadLanguageFile(path).
    // Throws LangFileError when the file has to be written and cannot be.
    void LoadLanguageFile(const std::string& path);
    // Writes the file from the built-in rows (replacing the file atomically).
    // Throws LangFileError.
    void WriteLanguageFile(const std::string& path) const;
    // Writes the file only when nothing exists at path (checked atomically); returns false,
    // writing nothing, when something does. Throws LangFileError.
    bool WriteNewLanguageFile(const std::string& path) const;
    // Appends the file's entries to the file layer. Never throws: a file that cannot be opened
    // adds nothing; a read error keeps the entries of the lines read before it.
    void ReadLanguageFile(const std::string& path);
    // Appends the entries of a language file given as its bytes: GBK, or UTF-8 or UTF-16 with
    // a byte-order mark. A line that is not text in that encoding is left out and its number
    // kept in FileUndecodableLines.
    void ReadLanguageText(std::string_view fileBytes);
    // "<path>: line 7 is not UTF-8 text; ..." for the lines the last read left out, "" when
    // none.
    std::string FileProblem(const std::string& path) const;
    // The bytes WriteLanguageFile writes: three header lines and one line per built-in row,
    // CR LF line ends, GBK without a byte-order mark.
    std::string LanguageFileBytes() const;

    bool IsChinese = false;
    // The encoding of the file last read and the numbers (from 1) of its lines left out.
    TextEncoding FileEncoding = TextEncoding::Gbk;
    std::vector<std::size_t> FileUndecodableLines;

    // The rows as added / as read from the file (UTF-8 inside the program), parallel lists.
    std::vector<std::string> FileKeys, FileChinese, FileEnglish;
    std::vector<std::string> BuiltinKeys, BuiltinChinese, BuiltinEnglish;
};

// Adds every built-in row with AddText, in table order (192 rows).
void AddBuiltinTexts(TLangList& table);
// Number of built-in rows AddBuiltinTexts adds.
inline constexpr std::size_t kBuiltinRowCount = 192;

// True when the locale names Chinese: the first non-empty of LC_ALL, LC_MESSAGES and LANG
// starts with "zh".
bool SystemIsChinese();

// The program-wide table; null until one is installed. LangText returns the key while null.
TLangList* LanguageTable();
void SetLanguageTable(TLangList* table);
std::string LangText(std::string_view key);

// A table made as CreateLanguageTable makes it, not installed, and the failure that stopped
// it, if any: normally the language file's (the file had to be written and could not be),
// with the built-in layer complete by then.
struct BuiltLanguageTable {
    std::unique_ptr<TLangList> table;
    std::exception_ptr error;
    // Lines of the file that could not be read as text (TLangList::FileProblem), "" if none.
    std::string problem;
};
// Builds such a table from folder + "QeltLang.txt" (folder empty: FilesFolder()). Changes no
// program-wide state, so it may run on any thread. Never throws.
BuiltLanguageTable BuildLanguageTable(const std::string& folder = {});
// Installs a table as LanguageTable(), replacing and releasing one installed earlier.
TLangList& InstallLanguageTable(std::unique_ptr<TLangList> table);

// Creates the program-wide table (replacing and releasing one made earlier by this function),
// installs it as LanguageTable(), adds the built-in rows, then loads folder + "QeltLang.txt"
// (folder empty: FilesFolder()). When the file must be written and cannot be, LangFileError
// propagates; the table is installed by then, with its built-in layer complete.
TLangList& CreateLanguageTable(const std::string& folder = {});
// Releases the table CreateLanguageTable or InstallLanguageTable installed; LanguageTable() is
// null afterwards.
void ReleaseLanguageTable();

}  // namespace brenik
