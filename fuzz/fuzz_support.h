// Helpers shared by the fuzz targets that run the program's operations.
#pragma once

#include "lang/lang.h"

namespace brenik::fuzz {

// A broken invariant is a finding.
inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The built-in texts, installed once as the program's language table.
inline TLangList& BuiltinTable() {
    static TLangList* table = [] {
        auto* t = new TLangList;
        AddBuiltinTexts(*t);
        SetLanguageTable(t);
        return t;
    }();
    return *table;
}

}  // namespace brenik::fuzz
