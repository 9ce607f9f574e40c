// The encodings of the language and settings files: the byte-order mark decides, each line
// decodes or says it does not, and what decodes is written back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/text_encoding.h"

namespace brenik {
namespace {

using E = TextEncoding;

// Takes an explicit length so embedded NUL bytes survive; the const char* constructor alone would
// stop at the first NUL.
std::string B(const char* bytes, std::size_t n) {
    return std::string(bytes, n);
}

// No mark, or only part of one, means GBK with a mark length of 0. The length is preset to 99 to
// prove it is written in every case, and each encoding's ByteOrderMark has that same length.
TEST(TextEncoding, TheMarkDecides) {
    struct Row {
        const char* name;
        std::string bytes;
        E encoding;
        std::size_t mark;
    } rows[] = {
        {"none", "[System]", E::Gbk, 0},
        {"empty", "", E::Gbk, 0},
        {"utf-8", "\xEF\xBB\xBF[S]", E::Utf8, 3},
        {"utf-16 le", B("\xFF\xFE[\0", 4), E::Utf16Le, 2},
        {"utf-16 be", B("\xFE\xFF\0[", 4), E::Utf16Be, 2},
        {"half a utf-8 mark", "\xEF\xBB", E::Gbk, 0},
        {"half a utf-16 mark", "\xFF", E::Gbk, 0},
    };
    for (const Row& r : rows) {
        std::size_t mark = 99;
        EXPECT_EQ(DetectEncoding(r.bytes, &mark), r.encoding) << r.name;
        EXPECT_EQ(mark, r.mark) << r.name;
        EXPECT_EQ(ByteOrderMark(r.encoding).size(), r.mark) << r.name;
    }
}

// Every clean row is written back to the same bytes; every bad unit is one U+FFFD.
TEST(TextEncoding, DecodesOrSaysWhyNot) {
    // U+FFFD in UTF-8. Each byte that starts no valid sequence gives one, so the overlong C0 AF
    // gives two and ED A0 80 gives three.
    const std::string bad = "\xEF\xBF\xBD";
    struct Row {
        const char* name;
        E encoding;
        std::string bytes, text;
        bool clean;
    } rows[] = {
        {"gbk", E::Gbk, "K=\xD6\xD0\xCE\xC4", "K=中文", true},
        {"gbk stray lead byte", E::Gbk, "K=\xFF\xD6\xD0", "K=" + bad + "中", false},
        {"gbk lead byte at the end", E::Gbk, "K=\x81", "K=" + bad, false},
        {"utf-8", E::Utf8, "K=中文\xF0\x9F\x98\x80", "K=中文\xF0\x9F\x98\x80", true},
        {"utf-8 overlong", E::Utf8, "K=\xC0\xAF", "K=" + bad + bad, false},
        {"utf-8 surrogate", E::Utf8, "\xED\xA0\x80", bad + bad + bad, false},
        {"utf-8 cut", E::Utf8, "a\xE4\xB8", "a" + bad + bad, false},
        {"utf-16 le", E::Utf16Le, B("K\0=\0\x0A\x4E\x3D\xD8\x00\xDE", 10), "K=上\xF0\x9F\x98\x80",
         true},
        {"utf-16 be", E::Utf16Be, B("\0K\0=\x4E\x0A", 6), "K=上", true},
        {"utf-16 lone high surrogate", E::Utf16Le, B("\x3D\xD8K\0", 4), bad + "K", false},
        {"utf-16 lone low surrogate", E::Utf16Be, B("\xDE\x00", 2), bad, false},
        {"utf-16 odd length", E::Utf16Le, B("K\0=", 3), "K" + bad, false},
    };
    // DecodeText fills the text even when it returns false. Only clean rows are encoded back,
    // because replacement characters cannot reproduce the original bytes.
    for (const Row& r : rows) {
        std::string text;
        EXPECT_EQ(DecodeText(r.bytes, r.encoding, text), r.clean) << r.name;
        EXPECT_EQ(text, r.text) << r.name;
        if (r.clean) {
            EXPECT_EQ(EncodeText(text, r.encoding), r.bytes) << r.name;
        }
    }
}

// In UTF-16 a line break is a whole unit: the byte 0A inside 上 (U+4E0A) is none.
TEST(TextEncoding, LineBreaksAreWholeUnits) {
    // 0A 4E is 上; a CR unit starts at offset 2 and an LF unit at 4. The 'x' at offset 6 is half a
    // unit, so a search from 6 finds nothing. The 3-byte prefix ends in half a unit, not a CR.
    const std::string le = B("\x0A\x4E\r\0\n\0x", 7);
    EXPECT_EQ(FindAscii(le, E::Utf16Le, '\n'), 4u);
    EXPECT_EQ(FindAscii(le, E::Utf16Le, '\r'), 2u);
    EXPECT_EQ(FindAscii(le, E::Utf16Le, '\n', 6), std::string::npos);
    EXPECT_TRUE(EndsWithAscii(le.substr(0, 4), E::Utf16Le, '\r'));
    EXPECT_FALSE(EndsWithAscii(le.substr(0, 3), E::Utf16Le, '\r'));
    // Big-endian 上 is 4E 0A, so the first whole LF unit is 00 0A at offset 2.
    EXPECT_EQ(FindAscii(B("\x4E\x0A\0\n", 4), E::Utf16Be, '\n'), 2u);
    // D6 D0 is one GBK character, so the LF is at byte offset 3.
    EXPECT_EQ(FindAscii("a\xD6\xD0\n", E::Gbk, '\n'), 3u);
}

TEST(TextEncoding, CharactersAnEncodingCannotHold) {
    // GBK cannot hold U+1F600, so it becomes '?'. The invalid input byte FF becomes U+FFFD,
    // written as FD FF in UTF-16 LE.
    EXPECT_EQ(EncodeText("a\xF0\x9F\x98\x80", E::Gbk), "a?");
    EXPECT_EQ(EncodeText("a\xFF", E::Utf8), "a\xEF\xBF\xBD");
    EXPECT_EQ(EncodeText("a\xFF", E::Utf16Le), B("a\0\xFD\xFF", 4));
}

// An empty list gives an empty text. Up to ten line numbers are named; the rest are counted, so
// twelve lines end in "10 and 2 more".
TEST(TextEncoding, LinesThatDoNotDecodeAreNamed) {
    struct Row {
        std::vector<std::size_t> lines;
        E encoding;
        const char* text;
    } rows[] = {
        {{}, E::Gbk, ""},
        {{7}, E::Utf8, "line 7 is not UTF-8 text"},
        {{3, 9}, E::Gbk, "lines 3 and 9 are not GBK text"},
        {{1, 2, 3}, E::Utf16Be, "lines 1, 2 and 3 are not UTF-16 text"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         E::Utf16Le,
         "lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more are not UTF-16 text"},
    };
    for (const Row& r : rows) EXPECT_EQ(UndecodableLinesText(r.lines, r.encoding), r.text);
}

}  // namespace
}  // namespace brenik
