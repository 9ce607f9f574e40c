// The language table: built-in texts plus the language file's overrides, and the one lookup
// every other part of the program uses, LangText(key).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenik {

class TLangList {
public:
    // Appends one built-in row; no check for duplicates.
    void AddText(std::string key, std::string chinese, std::string english);
    // Key, then Chinese text, then English text; file layer first; case-insensitive;
    // a text found nowhere comes back unchanged.
    std::string GetText(std::string_view text) const;

    bool IsChinese = false;

    // The rows as added / as read from the file (UTF-8 inside the program).
    std::vector<std::string> FileKeys, FileChinese, FileEnglish;
    std::vector<std::string> BuiltinKeys, BuiltinChinese, BuiltinEnglish;
};

// The program-wide table; null until one is installed. LangText returns the key while null.
TLangList* LanguageTable();
void SetLanguageTable(TLangList* table);
std::string LangText(std::string_view key);

}  // namespace brenik
