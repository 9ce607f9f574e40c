/*
 * IniDocument holds an INI file as a vector of Line records, each with its raw bytes, its line
 * end, its decoded UTF-8 text and a kind (section, key or other) with a trimmed name and value.
 * Parse splits the bytes at LF in the detected encoding, and Bytes joins the byte-order mark, each
 * raw line and its end again, so untouched lines come back byte for byte. Lookups scan linearly:
 * FindSection takes the first case-insensitive match, SectionEnd runs to the next section line,
 * and FindKey searches only that range. Writes rebuild only the touched or inserted line through
 * TextLine. TIniFile keeps only a path, so each read parses the file afresh; Update checks, reads,
 * edits and replaces the file atomically.
 */
#include "settings/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "core/atomic_file.h"
#include "core/paths.h"
#include "core/text.h"

namespace brenik {

namespace {

// CR counts as blank, so a stray CR left at the end of a decoded line is trimmed like a space.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// The first max characters (code points) of a UTF-8 text.
std::string CutChars(std::string s, std::size_t max) {
    // Counts only lead bytes, skipping 10xxxxxx continuation bytes, and cuts just before the lead
    // byte of character max+1, so a character is never split; "aéb" (a, C3, A9, b) with max 2
    // reaches b at i=3 with chars 2 and becomes "aé".
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars++ == max) {
            s.resize(i);
            break;
        }
    }
    return s;
}

// Each CR and each LF becomes one space, so "a\r\nb" becomes "a  b".
std::string OneLine(std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = FoldAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<int> ParseIniInteger(std::string_view s) {
    // "0x" alone has size 2, so it takes the decimal path and fails at 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        std::uint64_t v = 0;
        for (char c : s.substr(2)) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<std::uint64_t>(d);
            // The cap is checked after every digit, so the 64-bit value cannot overflow; leading
            // zeros beyond eight digits are accepted.
            if (v > 0xFFFFFFFFu) return std::nullopt;
        }
        // Wraps as a two's-complement 32-bit value: 0xFFFFFFFF gives -1 and 0x80000000 gives
        // INT_MIN.
        return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // An empty text or a lone sign is no number.
    if (i == s.size()) return std::nullopt;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

IniDocument::Line IniDocument::MakeLine(std::string raw, std::string end) const {
    Line line;
    line.raw = std::move(raw);
    line.end = std::move(end);
    line.undecodable = !DecodeText(line.raw, encoding_, line.text);
    const std::string& text = line.text;
    const std::string trimmed = Trim(text);
    // A trimmed line starting with '[' is a section even if it holds '='; the name runs to the
    // first ']' or to the line end, and text after ']' is ignored: "[ Port ] ;x" gives "Port".
    if (!trimmed.empty() && trimmed[0] == '[') {
        line.kind = Kind::Section;
        std::size_t close = trimmed.find(']');
        line.name = Trim(std::string_view(trimmed).substr(
            1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (auto eq = text.find('='); eq != std::string::npos) {
        line.kind = Kind::Key;
        line.name = Trim(std::string_view(text).substr(0, eq));
        line.value = Trim(std::string_view(text).substr(eq + 1));
    }
    return line;
}

// Encodes to the file's encoding and parses again, so written lines get the same fields as lines
// read from disk.
IniDocument::Line IniDocument::TextLine(std::string utf8Text, std::string end) const {
    return MakeLine(EncodeText(utf8Text, encoding_), std::move(end));
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    std::size_t pos = 0;
    doc.encoding_ = DetectEncoding(bytes, &pos);
    const TextEncoding e = doc.encoding_;
    // In UTF-16 both are two or four bytes, so line ends are sought and cut in whole units.
    const std::string lf = EncodeText("\n", e), crlf = EncodeText("\r\n", e);
    while (pos < bytes.size()) {
        const std::size_t at = FindAscii(bytes, e, '\n', pos);
        std::string raw, end;
        // A last line without LF keeps an empty end, so Bytes adds no line break the file lacked;
        // a file ending in LF gets no empty last line.
        if (at == std::string_view::npos) {
            raw = std::string(bytes.substr(pos));
            pos = bytes.size();
        } else {
            raw = std::string(bytes.substr(pos, at - pos));
            end = lf;
            pos = at + lf.size();
            if (EndsWithAscii(raw, e, '\r')) {
                // CR is as long as LF in every encoding here: UTF-16LE "a\0\r\0" loses two bytes
                // and becomes "a\0".
                raw.resize(raw.size() - lf.size());
                end = crlf;
            }
        }
        doc.lines_.push_back(doc.MakeLine(std::move(raw), std::move(end)));
    }
    return doc;
}

std::vector<std::size_t> IniDocument::UndecodableLines() const {
    std::vector<std::size_t> numbers;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].undecodable) numbers.push_back(i + 1);
    return numbers;
}

std::size_t IniDocument::SectionCount() const {
    return static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [](const Line& l) { return l.kind == Kind::Section; }));
}

// A key before any section, or any other line that is neither blank nor starts with ';' (a '#'
// comment, for one), gives false; an empty document gives true.
bool IniDocument::LooksLikeIni() const {
    bool inSection = false;
    for (const Line& l : lines_) {
        if (l.kind == Kind::Section) {
            inSection = true;
        } else if (l.kind == Kind::Key) {
            if (!inSection) return false;
        } else {
            const std::string t = Trim(l.text);
            if (!t.empty() && t[0] != ';') return false;
        }
    }
    return true;
}

std::string IniDocument::Bytes() const {
    std::string out(ByteOrderMark(encoding_));
    for (const auto& l : lines_) {
        out += l.raw;
        out += l.end;
    }
    return out;
}

long IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && SameTextIgnoringCase(lines_[i].name, section))
            return static_cast<long>(i);
    return -1;
}

// Every line after the first section of a name, up to the next section line, belongs to it; keys
// under a repeated section of the same name are never found.
long IniDocument::SectionEnd(long sectionLine) const {
    auto i = static_cast<std::size_t>(sectionLine) + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
    return static_cast<long>(i);
}

long IniDocument::FindKey(std::string_view section, std::string_view key) const {
    long s = FindSection(section);
    if (s < 0) return -1;
    long end = SectionEnd(s);
    for (long i = s + 1; i < end; ++i) {
        const Line& l = lines_[static_cast<std::size_t>(i)];
        if (l.kind == Kind::Key && SameTextIgnoringCase(l.name, key)) return i;
    }
    return -1;
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
    long i = FindKey(section, key);
    if (i < 0) return std::nullopt;
    // Only the returned copy is cut; the stored value stays whole, and WriteString compares
    // against it.
    return CutChars(lines_[static_cast<std::size_t>(i)].value, kIniMaxValueChars);
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    auto v = Find(section, key);
    return v ? *v : std::string(def);
}

int IniDocument::ReadInteger(std::string_view section, std::string_view key, int def) const {
    auto v = Find(section, key);
    if (!v) return def;
    // A value that is not wholly a number, such as "12abc", gives def; blanks were already trimmed
    // when parsed.
    return ParseIniInteger(*v).value_or(def);
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // "2" reads true; "yes" reads as def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniDocument::InsertLine(std::size_t at, std::string utf8Text) {
    const std::string crlf = EncodeText("\r\n", encoding_);
    // A previous last line without an end gets CR LF, or the new line would join it; the inserted
    // line always ends in CR LF, even at the end of the file.
    if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = crlf;
    lines_.insert(lines_.begin() + static_cast<long>(at), TextLine(std::move(utf8Text), crlf));
}

void IniDocument::CompleteHalfUnit() {
    // Half a UTF-16 unit at the end (a file cut short) cannot stay before more text: every unit
    // after it would be read shifted by one byte. It becomes the whole unit of U+FFFD, which is
    // what it reads as, so that no line reads otherwise than before.
    if (lines_.empty() ||
        (encoding_ != TextEncoding::Utf16Le && encoding_ != TextEncoding::Utf16Be))
        return;
    Line& last = lines_.back();
    // Only an odd-sized last line without a line end holds half a unit.
    if (!last.end.empty() || last.raw.size() % 2 == 0) return;
    std::string raw = last.raw.substr(0, last.raw.size() - 1) + EncodeText("\uFFFD", encoding_);
    last = MakeLine(std::move(raw), {});
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    // Done before any insertion, since an insertion may add lines after the last one.
    CompleteHalfUnit();
    const std::string v = OneLine(value);
    long s = FindSection(section);
    if (s < 0) {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        InsertLine(lines_.size(), std::string(key) + "=" + v);
        return;
    }
    if (long k = FindKey(section, key); k >= 0) {
        Line& l = lines_[static_cast<std::size_t>(k)];
        // The same value keeps the line as it is: its spacing, and bytes that did not decode.
        if (l.value == Trim(v)) return;
        // The name matched, so the text before '=' decoded; it is kept as it was.
        std::string end = l.end;
        // The prefix up to and including '=' keeps its spacing, and v is written untrimmed: " Baud
        // = 9600" given "19200" becomes " Baud =19200".
        l = TextLine(l.text.substr(0, l.text.find('=') + 1) + v, std::move(end));
        return;
    }
    // After the last line of the section that is not blank.
    long at = SectionEnd(s);
    while (at - 1 > s && Trim(lines_[static_cast<std::size_t>(at - 1)].text).empty()) --at;
    InsertLine(static_cast<std::size_t>(at), std::string(key) + "=" + v);
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int value) {
    // Decimal text, which ParseIniInteger reads back to the same number.
    WriteString(section, key, std::to_string(value));
}

void IniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

namespace {

constexpr const char* kRefusedLinkReason =
    "a link this program does not follow: another user's, or one that leads to a file that is "
    "not a settings file of this user";

}  // namespace

IniWriteError::IniWriteError(const std::string& path, const OsCause& cause)
    : Error(ErrorKindOf(cause),
            "Unable to write to " + path + " (" + FileReadErrorText(cause) + ")", cause, path) {}

IniWriteError::IniWriteError(const std::string& path, RefusedLink)
    : Error(ErrorKind::Denied, "Unable to write to " + path + " (" + kRefusedLinkReason + ")", {},
            path) {}

// On failure doc is left as it was; an empty OsCause means the file was read and parsed.
OsCause TIniFile::Read(IniDocument& doc) const {
    std::string bytes;
    if (OsCause err = ReadWholeFile(path_, bytes)) return err;
    doc = IniDocument::Parse(bytes);
    return {};
}

IniDocument TIniFile::Load() const {
    IniDocument doc;
    // Every read error, a missing file included, gives an empty document, so reads return their
    // defaults.
    if (Read(doc)) return {};
    return doc;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    // Each call reads the whole file again; reading three keys reads it three times.
    return Load().ReadString(section, key, def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    return Load().ReadInteger(section, key, def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return Load().ReadBool(section, key, def);
}

void TIniFile::Update(const std::function<void(IniDocument&)>& edit) {
    if (int err = CheckWritableFile(path_); err != 0)
        throw IniWriteError(path_, OsCause::Errno(err));
    // A link another user planted (in a folder both may write) is never followed, and a link
    // is written through only to a settings file of this user: never to a file such as a shell
    // start-up file that another user's link points at.
    bool ownLinks = true;
    if (int err = CheckLinksBeforeWrite(path_, &ownLinks); err != 0) {
        // EACCES from the link check is reported as a refused link, with no system cause.
        if (err == EACCES) throw IniWriteError(path_, IniWriteError::kRefusedLink);
        throw IniWriteError(path_, OsCause::Errno(err));
    }
    std::string bytes;
    // A missing file is parsed as empty, so the first write creates it; any other read error
    // throws before the file can be replaced.
    if (OsCause err = ReadWholeFile(path_, bytes); err && ErrorKindOf(err) != ErrorKind::NotFound)
        throw IniWriteError(path_, err);
    IniDocument doc = IniDocument::Parse(bytes);
    // A path whose link target differs from itself is written through a link.
    const bool link = LinkTarget(path_) != path_;
    if (link && !doc.LooksLikeIni()) throw IniWriteError(path_, IniWriteError::kRefusedLink);
    // Counted before edit and compared after it in the check below.
    const std::size_t sections = doc.SectionCount();
    edit(doc);
    // Through a link another user made (the folder's owner), only a file that already holds
    // what is written is taken for this program's file: an empty file or another program's
    // INI file of this user (a .gitconfig) would gain sections nobody asked it to hold.
    if (link && !ownLinks && (sections == 0 || doc.SectionCount() != sections))
        throw IniWriteError(path_, IniWriteError::kRefusedLink);
    // Reached only when every check passed; any throw before this leaves the file untouched.
    if (OsCause err = WriteFileAtomically(path_, doc.Bytes())) throw IniWriteError(path_, err);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // The lambda holds the arguments by reference; Update calls it before it returns.
    Update([&](IniDocument& d) { d.WriteString(section, key, value); });
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    Update([&](IniDocument& d) { d.WriteInteger(section, key, value); });
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    Update([&](IniDocument& d) { d.WriteBool(section, key, value); });
}

}  // namespace brenik
