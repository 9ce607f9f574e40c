#include <windows.h>

#include <cwchar>

#include "lang/lang.h"

namespace brenik {

// The system's default language and its display name: Chinese when that name holds "中文".
bool SystemIsChinese() {
    wchar_t name[50] = {};
    if (VerLanguageNameW(GetSystemDefaultLangID(), name, 50) == 0) return false;
    return std::wcsstr(name, L"\u4E2D\u6587") != nullptr;
}

}  // namespace brenik
