/*
 * Holds the process-wide language table and the lookup through it. A TLangList keeps parallel
 * vectors of built-in rows and of rows from the language file, and GetText searches the file rows
 * before the built-in ones. LangText reads g_table, while g_owned owns whichever table
 * InstallLanguageTable installed last.
 */
#include "lang/lang.h"

#include <memory>

#include "core/files_folder.h"
#include "core/paths.h"
#include "core/text.h"

namespace brenik {

namespace {

TLangList* g_table = nullptr;
std::unique_ptr<TLangList> g_owned;

// Index of the first entry equal to text in keys, else in chinese, else in english; -1 if none.
long FindRow(const std::vector<std::string>& keys, const std::vector<std::string>& chinese,
             const std::vector<std::string>& english, std::string_view text) {
    // Whole columns are searched in turn, not rows. With text "b", row 0's English "b" loses to
    // row 1's Chinese "b", so the result is 1.
    for (const auto* list : {&keys, &chinese, &english})
        for (std::size_t i = 0; i < list->size(); ++i)
            if (SameTextIgnoringCase((*list)[i], text)) return static_cast<long>(i);
    return -1;
}

}  // namespace

LangFileError::LangFileError(std::string path, const OsCause& cause)
    : Error(ErrorKindOf(cause), cause.Text(), cause, std::move(path)) {}

// Each call appends one entry to each of the three vectors, so index k names the same row in all
// three.
void TLangList::AddText(std::string key, std::string chinese, std::string english) {
    BuiltinKeys.push_back(std::move(key));
    BuiltinChinese.push_back(std::move(chinese));
    BuiltinEnglish.push_back(std::move(english));
}

// Because the file rows are searched first, a language-file row overrides a built-in row with the
// same text. Text that matches nothing is returned as given, so an unknown key shows the key
// itself.
std::string TLangList::GetText(std::string_view text) const {
    long i = FindRow(FileKeys, FileChinese, FileEnglish, text);
    if (i >= 0) {
        auto k = static_cast<std::size_t>(i);
        return IsChinese ? FileChinese[k] : FileEnglish[k];
    }
    i = FindRow(BuiltinKeys, BuiltinChinese, BuiltinEnglish, text);
    if (i >= 0) {
        auto k = static_cast<std::size_t>(i);
        return IsChinese ? BuiltinChinese[k] : BuiltinEnglish[k];
    }
    return std::string(text);
}

TLangList* LanguageTable() {
    return g_table;
}
void SetLanguageTable(TLangList* table) {
    g_table = table;
}

std::string LangText(std::string_view key) {
    return g_table != nullptr ? g_table->GetText(key) : std::string(key);
}

BuiltLanguageTable BuildLanguageTable(const std::string& folder) {
    BuiltLanguageTable built;
    try {
        built.table = std::make_unique<TLangList>();
        AddBuiltinTexts(*built.table);
        const std::string path =
            InFolder(folder.empty() ? FilesFolder() : folder, std::string(kLanguageFileName));
        built.table->LoadLanguageFile(path);
        built.problem = built.table->FileProblem(path);
    } catch (const std::exception&) {
        built.error = std::current_exception();
    }
    return built;
}

TLangList& InstallLanguageTable(std::unique_ptr<TLangList> table) {
    TLangList& t = *table;
    SetLanguageTable(&t);
    // g_table already points at the new table before the old one is destroyed here.
    g_owned = std::move(table);  // releases a table made earlier
    return t;
}

TLangList& CreateLanguageTable(const std::string& folder) {
    BuiltLanguageTable built = BuildLanguageTable(folder);
    // With no table built there is nothing to install. If only the file load failed, the table
    // with the built-in texts is installed first and the error is rethrown afterwards, so lookups
    // keep working.
    if (!built.table) std::rethrow_exception(built.error);
    TLangList& t = InstallLanguageTable(std::move(built.table));
    if (built.error) std::rethrow_exception(built.error);
    return t;
}

void ReleaseLanguageTable() {
    // A table set through SetLanguageTable that this code does not own stays current.
    if (g_table == g_owned.get()) g_table = nullptr;
    g_owned.reset();
}

}  // namespace brenik
