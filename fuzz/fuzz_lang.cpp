// The language file reader and the text decoders (GBK, UTF-8, UTF-16) on arbitrary bytes:
// nothing may crash, every text comes out as valid UTF-8, what decodes encodes back to the same
// bytes, and the lists stay parallel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/gbk.h"
#include "core/text_encoding.h"
#include "lang/lang.h"

using namespace brenik;

namespace {

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    static TLangList builtins = [] {
        TLangList t;
        AddBuiltinTexts(t);
        return t;
    }();
    TLangList t = builtins;
    t.ReadLanguageText(bytes);
    if (t.FileKeys.size() != t.FileChinese.size() || t.FileKeys.size() != t.FileEnglish.size())
        __builtin_trap();
    for (std::size_t i = 0; i < t.FileKeys.size(); ++i) {
        if (!ValidUtf8(t.FileKeys[i]) || !ValidUtf8(t.FileChinese[i]) ||
            !ValidUtf8(t.FileEnglish[i]))
            __builtin_trap();
        if (t.FileChinese[i].find("///") != std::string::npos) __builtin_trap();
    }
    t.IsChinese = size % 2 == 0;
    (void)t.GetText("lang_Menu_File");
    (void)t.GetText(bytes);

    std::string utf8 = GbkToUtf8(bytes);
    if (!ValidUtf8(utf8)) __builtin_trap();
    // Whatever GBK decoded to converts back; valid GBK input comes back byte for byte.
    std::string back = Utf8ToGbk(utf8);
    if (utf8.find("\xEF\xBF\xBD") == std::string::npos && back != bytes) __builtin_trap();
    (void)Utf8ToGbk(bytes);

    // Every encoding a file may be saved in: what decodes cleanly encodes back to the same
    // bytes; what does not still gives valid UTF-8.
    for (TextEncoding e :
         {TextEncoding::Gbk, TextEncoding::Utf8, TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        std::string text;
        const bool clean = DecodeText(bytes, e, text);
        if (!ValidUtf8(text)) __builtin_trap();
        if (clean && EncodeText(text, e) != bytes) __builtin_trap();
        if (!ValidUtf8(EncodeText(bytes, TextEncoding::Utf8))) __builtin_trap();
    }
    return 0;
}
