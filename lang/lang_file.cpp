// The language file: three header lines, then one "key|Chinese|English" line per row; CR LF
// line ends; GBK without a byte-order mark; "///" stands for a line break inside a text.
//
// Reading is byte-exact on the line structure (CR, LF and 0x1A are below every GBK trail
// byte, so they never occur inside a character); each line is then converted to UTF-8 before
// its fields are split, because the bar "|" (0x7C) can be the second byte of a GBK character.
// Bytes that are not valid GBK become U+FFFD; the rest of the line is kept.
#include <cerrno>

#include "core/atomic_file.h"
#include "core/gbk.h"
#include "lang/lang.h"

namespace brenik {

namespace {

// CR LF (and, so that a row always stays on one line, a lone CR or LF) -> "///".
std::string BreaksToSign(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += kLineBreakSign;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Every "///" -> LF, left to right without overlap.
std::string SignToBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, kLineBreakSign.size()) == kLineBreakSign) {
            out.push_back('\n');
            i += kLineBreakSign.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

}  // namespace

std::string TLangList::LanguageFileBytes() const {
    std::string text;
    auto line = [&text](std::string_view s) {
        text += s;
        text += "\r\n";
    };
    line(kLangFileHeader1);
    line(kLangFileHeader2);
    line(kLangFileHeader3);
    for (std::size_t i = 0; i < BuiltinKeys.size(); ++i) {
        line(BuiltinKeys[i] + std::string(kFieldSeparator) + BreaksToSign(BuiltinChinese[i]) +
             std::string(kFieldSeparator) + BreaksToSign(BuiltinEnglish[i]));
    }
    return Utf8ToGbk(text);
}

void TLangList::WriteLanguageFile(const std::string& path) const {
    if (OsCause err = WriteFileAtomically(path, LanguageFileBytes(), true))
        throw LangFileError(path, err);
}

bool TLangList::WriteNewLanguageFile(const std::string& path) const {
    if (PathExists(path)) return false;
    const OsCause err = WriteFileAtomically(path, LanguageFileBytes(), false);
    if (err.Is(EEXIST)) return false;
    if (err) throw LangFileError(path, err);
    return true;
}

void TLangList::LoadLanguageFile(const std::string& path) {
    // Written only when absent; a file that appeared meanwhile is simply read.
    (void)WriteNewLanguageFile(path);
    // Something that is no language file (a device, a FIFO, a huge file) is a file error.
    std::string bytes;
    const OsCause err = ReadWholeFile(path, bytes);
    if (err.Is(EINVAL) || err.Is(EISDIR) || err.Is(EFBIG)) throw LangFileError(path, err);
    if (err) {
        // Keep only the lines read completely before the failure.
        auto lf = bytes.rfind('\n');
        bytes.resize(lf == std::string::npos ? 0 : lf + 1);
    }
    ReadLanguageText(bytes);
}

void TLangList::ReadLanguageFile(const std::string& path) {
    if (path.empty()) return;
    std::string bytes;
    if (ReadWholeFile(path, bytes)) {
        // Keep only the lines read completely before the failure.
        auto lf = bytes.rfind('\n');
        bytes.resize(lf == std::string::npos ? 0 : lf + 1);
    }
    ReadLanguageText(bytes);
}

void TLangList::ReadLanguageText(std::string_view bytes) {
    if (auto eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t lf = bytes.find('\n', pos);
        std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
        std::string_view raw = bytes.substr(pos, next - pos);
        pos = next;
        // The line's text ends at its first CR or LF.
        raw = raw.substr(0, raw.find_first_of("\r\n"));
        if (raw.empty()) continue;
        std::string line = GbkToUtf8(raw);
        if (line[0] == kCommentChar) continue;

        std::string key, chinese, english;
        std::size_t bar1 = line.find(kFieldSeparator);
        if (bar1 != std::string::npos) {
            key = line.substr(0, bar1);
            std::size_t bar2 = line.find(kFieldSeparator, bar1 + 1);
            if (bar2 != std::string::npos) chinese = line.substr(bar1 + 1, bar2 - bar1 - 1);
            english = line.substr(line.rfind(kFieldSeparator) + 1);
        }
        FileKeys.push_back(std::move(key));
        FileChinese.push_back(SignToBreaks(chinese));
        FileEnglish.push_back(SignToBreaks(english));
    }
}

}  // namespace brenik
