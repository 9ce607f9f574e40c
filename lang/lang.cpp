#include "lang/lang.h"

namespace brenik {

namespace {
TLangList* g_table = nullptr;
}

void TLangList::AddText(std::string key, std::string chinese, std::string english) {
    BuiltinKeys.push_back(std::move(key));
    BuiltinChinese.push_back(std::move(chinese));
    BuiltinEnglish.push_back(std::move(english));
}

std::string TLangList::GetText(std::string_view text) const { return std::string(text); }

TLangList* LanguageTable() { return g_table; }
void SetLanguageTable(TLangList* table) { g_table = table; }

std::string LangText(std::string_view key) {
    return g_table != nullptr ? g_table->GetText(key) : std::string(key);
}

}  // namespace brenik
