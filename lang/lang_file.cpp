// The language file: three header lines, then one "key|Chinese|English" line per row; CR LF
// line ends; GBK without a byte-order mark; "///" stands for a line break inside a text.
//
// Reading takes GBK, and UTF-8 or UTF-16 when a byte-order mark says so (Notepad saves so).
// It is exact on the line structure (CR, LF and 0x1A are below every GBK trail byte and are
// whole units in UTF-16, so they never occur inside a character); each line is then converted
// to UTF-8 before its fields are split, because the bar "|" (0x7C) can be the second byte of
// a GBK character. A line that does not decode is not taken (the built-in texts stand in) and
// is named in FileProblem().
#include <algorithm>
#include <cerrno>
#include <string>

#include "core/atomic_file.h"
#include "core/gbk.h"
#include "core/text_encoding.h"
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
    std::size_t pos = 0;
    const TextEncoding e = DetectEncoding(bytes, &pos);
    FileUndecodableLines.clear();
    const std::size_t unit = EncodeText("\n", e).size();
    if (auto eof = FindAscii(bytes, e, '\x1A', pos); eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    std::size_t number = 0;
    while (pos < bytes.size()) {
        ++number;
        std::size_t lf = FindAscii(bytes, e, '\n', pos);
        std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + unit;
        std::string_view raw = bytes.substr(pos, next - pos);
        pos = next;
        // The line's text ends at its first CR or LF.
        raw = raw.substr(0, std::min(FindAscii(raw, e, '\r'), FindAscii(raw, e, '\n')));
        if (raw.empty()) continue;
        std::string line;
        if (!DecodeText(raw, e, line)) {
            // Not taken with parts changed: the built-in texts stand in for it.
            FileUndecodableLines.push_back(number);
            continue;
        }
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
    FileEncoding = e;
}

std::string TLangList::FileProblem(const std::string& path) const {
    if (FileUndecodableLines.empty()) return {};
    return path + ": " + UndecodableLinesText(FileUndecodableLines, FileEncoding) +
           "; the built-in texts are used in place of " +
           (FileUndecodableLines.size() == 1 ? "it" : "them");
}

}  // namespace brenik
