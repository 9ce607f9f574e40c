// The INI module: number forms, reading and writing rules, and file-level failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "core/gbk.h"
#include "core/text_encoding.h"
#include "settings/ini_file.h"
#include "tests/support/temp_dir.h"

using namespace brenik;
using brenik::test::ReadFile;
using brenik::test::TempDir;
using brenik::test::WriteFile;

TEST(IniInteger, Forms) {
    struct Case {
        const char* text;
        std::optional<int> want;
    };
    const Case cases[] = {
        {"0", 0},
        {"2", 2},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"0x2", 2},
        {"0X1f", 31},
        {"0x7FFFFFFF", INT_MAX},
        {"0xFFFFFFFF", -1},
        {"0x100000000", std::nullopt},
        {"0x", std::nullopt},
        {"0xg", std::nullopt},
        {"0x-1", std::nullopt},
        {"x2", std::nullopt},
        {"yes", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"2147483647", INT_MAX},
        {"2147483648", std::nullopt},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.want) << c.text;
}

TEST(IniRead, LookupRules) {
    const std::string file = Utf8ToGbk(
        "; comment\r\n"
        "Orphan=outside\r\n"
        "  [ system ]  \r\n"
        "  LANGUAGE  =   1  \r\n"
        "Port=ttyUSB0\r\n"
        "Port=second\r\n"
        "Eq=a=b=c\r\n"
        "Empty=\r\n"
        "Name=中文 值\r\n"
        "[Param]\n"
        "RS485=yes\n"
        "Reset=0\n"
        "Link=2\n"
        "Index=0x0\n"
        "ModuleWork=0x2\n"
        "[System]\r\n"
        "Later=hidden\r\n");
    IniDocument ini = IniDocument::Parse(file);
    struct Case {
        const char *section, *key, *want;
    };
    const Case strings[] = {
        {"System", "Language", "1"},     {"SYSTEM", "language", "1"},
        {"System", "Port", "ttyUSB0"},   {"System", "Eq", "a=b=c"},
        {"System", "Empty", ""},         {"System", "Name", "中文 值"},
        {"System", "Orphan", "default"}, {"System", "Later", "default"},
        {"System", "RS485", "default"},  {"Missing", "Language", "default"},
        {"Param", "ModuleWork", "0x2"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.want) << c.section << c.key;

    EXPECT_EQ(ini.ReadInteger("Param", "ModuleWork", 1), 2);
    EXPECT_EQ(ini.ReadInteger("Param", "RS485", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Param", "Missing", 7), 7);
    struct BoolCase {
        const char* key;
        bool def, want;
    };
    const BoolCase bools[] = {
        {"RS485", true, true},     {"RS485", false, false}, {"Reset", true, false},
        {"Link", false, true},     {"Index", true, false},  {"Missing", true, true},
        {"Missing", false, false},
    };
    for (const auto& c : bools) EXPECT_EQ(ini.ReadBool("Param", c.key, c.def), c.want) << c.key;
}

TEST(IniRead, LongValuesAreCutTo2047Characters) {
    std::string ascii(3000, 'a');
    std::string chinese;
    for (int i = 0; i < 2100; ++i) chinese += "中";
    IniDocument ini =
        IniDocument::Parse(Utf8ToGbk("[S]\r\nA=" + ascii + "\r\nC=" + chinese + "\r\n"));
    EXPECT_EQ(ini.ReadString("S", "A", ""), std::string(2047, 'a'));
    std::string cut = ini.ReadString("S", "C", "");
    EXPECT_EQ(cut.size(), 2047u * 3);
    EXPECT_EQ(cut.substr(0, 3), "中");
}

TEST(IniWrite, PlacesValuesByTheRules) {
    struct Case {
        const char* name;
        std::string before;
        const char *section, *key, *value;
        std::string after;
    };
    const Case cases[] = {
        {"replace in place, other lines untouched", "; note\n[System]\nlanguage = 0 \n  Other=x\n",
         "SYSTEM", "Language", "1", "; note\n[System]\nlanguage =1\n  Other=x\n"},
        {"new key at the end of its section, before blank lines",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "3",
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"new key in the last section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "B", "z", "3",
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n"},
        {"new key in an empty section", "[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
        {"new section at the end", "[A]\r\nx=1\r\n", "Param", "D", "1",
         "[A]\r\nx=1\r\n[Param]\r\nD=1\r\n"},
        {"last line without a line end", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"empty file", "", "System", "Language", "1", "[System]\r\nLanguage=1\r\n"},
        {"line breaks in a value stay on one line", "", "S", "K", "a\r\nb\nc",
         "[S]\r\nK=a  b c\r\n"},
        {"GBK on disk", "", "S", "K", "中文", "[S]\r\nK=\xD6\xD0\xCE\xC4\r\n"},
        {"replacing keeps the first duplicate's place", "[S]\r\nK=1\r\nk=2\r\n", "S", "K", "9",
         "[S]\r\nK=9\r\nk=2\r\n"},
    };
    for (const auto& c : cases) {
        IniDocument ini = IniDocument::Parse(c.before);
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(ini.Bytes(), c.after) << c.name;
    }
}

TEST(IniWrite, UnchangedLinesKeepTheirBytes) {
    // Bytes that are not GBK and an LF-only line stay exactly as they were.
    const std::string before = "[S]\r\nBad=\xFF\xFE\x81\nK=1\r\n";
    IniDocument ini = IniDocument::Parse(before);
    ini.WriteInteger("S", "K", -1);
    EXPECT_EQ(ini.Bytes(), "[S]\r\nBad=\xFF\xFE\x81\nK=-1\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), -1);
    EXPECT_EQ(ini.UndecodableLines(), std::vector<std::size_t>{2});
    // Writing back the value as it was read (U+FFFD for the bad bytes) changes nothing; the
    // spacing of an unchanged line stays too.
    ini = IniDocument::Parse(
        "[S]\r\nBad = a\x81"
        "b \r\nK =  1\r\n");
    ini.WriteString("S", "Bad", ini.ReadString("S", "Bad", ""));
    ini.WriteString("S", "K", "1");
    EXPECT_EQ(ini.Bytes(),
              "[S]\r\nBad = a\x81"
              "b \r\nK =  1\r\n");
    ini.WriteString("S", "Bad", "c");
    EXPECT_EQ(ini.Bytes(), "[S]\r\nBad =c\r\nK =  1\r\n");
}

namespace {

// The file's text in one of the encodings an editor saves, with that encoding's mark.
std::string Saved(const std::string& utf8, TextEncoding e) {
    return std::string(ByteOrderMark(e)) + EncodeText(utf8, e);
}

const TextEncoding kEncodings[] = {TextEncoding::Gbk, TextEncoding::Utf8, TextEncoding::Utf16Le,
                                   TextEncoding::Utf16Be};

}  // namespace

// A file saved as UTF-8 or UTF-16 (Notepad's choices) reads as one saved as GBK, and a write
// keeps its encoding: never two encodings in one file. 上 (U+4E0A) holds the byte 0A in UTF-16.
TEST(IniEncodings, ReadAndWrittenBackInTheirOwnEncoding) {
    const std::string before =
        "; 设置\r\n[System]\r\nLanguage = 1\r\nLocalCom=COM上\r\n[Param]\r\nDeIP=中文\n";
    const std::string after =
        "; 设置\r\n[System]\r\nLanguage =0\r\nLocalCom=COM上\r\nReadTimeHelp=上\r\n"
        "[Param]\r\nDeIP=中文\n[New]\r\nK=v\r\n";
    for (TextEncoding e : kEncodings) {
        SCOPED_TRACE(EncodingName(e) + std::string(e == TextEncoding::Utf16Be ? " BE" : ""));
        IniDocument ini = IniDocument::Parse(Saved(before, e));
        EXPECT_EQ(ini.Encoding(), e);
        EXPECT_TRUE(ini.UndecodableLines().empty());
        EXPECT_EQ(ini.ReadBool("System", "Language", false), true);
        EXPECT_EQ(ini.ReadString("System", "LocalCom", ""), "COM上");
        EXPECT_EQ(ini.ReadString("Param", "DeIP", ""), "中文");
        EXPECT_EQ(ini.Bytes(), Saved(before, e));
        ini.WriteBool("System", "Language", false);
        ini.WriteString("System", "ReadTimeHelp", "上");
        ini.WriteString("New", "K", "v");
        EXPECT_EQ(ini.Bytes(), Saved(after, e));
    }
    // A new file is GBK.
    IniDocument fresh = IniDocument::Parse("");
    fresh.WriteString("S", "K", "中");
    EXPECT_EQ(fresh.Bytes(), "[S]\r\nK=\xD6\xD0\r\n");
}

// A line that is not text in the file's encoding is named, read with U+FFFD and kept byte for
// byte unless another value is written to its key.
TEST(IniEncodings, LinesThatDoNotDecodeAreNamedAndKept) {
    struct Row {
        const char* name;
        TextEncoding encoding;
        std::string badValue;  // bytes of the value on line 3
    } rows[] = {
        {"gbk stray byte", TextEncoding::Gbk, "COM\xFF"},
        {"utf-8 invalid byte", TextEncoding::Utf8, "COM\xC3("},
        {"utf-16 le lone surrogate", TextEncoding::Utf16Le, std::string("C\0\x00\xD8", 4)},
        {"utf-16 be lone surrogate", TextEncoding::Utf16Be, std::string("\xDC\x00\0C", 4)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string bytes = Saved("[System]\r\nLanguage=1\r\n", r.encoding) +
                                  EncodeText("LocalCom=", r.encoding) + r.badValue +
                                  EncodeText("\r\n", r.encoding);
        IniDocument ini = IniDocument::Parse(bytes);
        EXPECT_EQ(ini.UndecodableLines(), std::vector<std::size_t>{3});
        const std::string read = ini.ReadString("System", "LocalCom", "");
        EXPECT_NE(read.find("\xEF\xBF\xBD"), std::string::npos) << read;
        ini.WriteString("System", "LocalCom", read);
        ini.WriteBool("System", "Language", false);
        EXPECT_NE(ini.Bytes().find(r.badValue), std::string::npos);
        ini.WriteString("System", "LocalCom", "COM5");
        EXPECT_TRUE(ini.UndecodableLines().empty());
        EXPECT_EQ(ini.Bytes(), Saved("[System]\r\nLanguage=0\r\nLocalCom=COM5\r\n", r.encoding));
    }
}

// Every length a UTF-16 file can be cut to (mid-mark, mid-unit, mid-line) reads without a
// fault, comes back byte for byte, names the cut line when half a unit is left, and takes a
// write in its own encoding.
TEST(IniEncodings, EveryTruncationOfAUtf16File) {
    for (TextEncoding e : {TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        const std::string whole = Saved("[System]\r\nLanguage=1\r\nLocalCom=上\r\n[Param]", e);
        for (std::size_t n = 0; n <= whole.size(); ++n) {
            SCOPED_TRACE(n);
            const std::string cut = whole.substr(0, n);
            IniDocument ini = IniDocument::Parse(cut);
            EXPECT_EQ(ini.Bytes(), cut);
            const TextEncoding read = ini.Encoding();
            EXPECT_EQ(read, n >= 2 ? e : TextEncoding::Gbk);
            EXPECT_EQ(!ini.UndecodableLines().empty(), n == 1 || (n >= 2 && n % 2 == 1));
            ini.WriteString("Param", "D", "1");
            EXPECT_EQ(ini.ReadString("Param", "D", ""), "1");
            IniDocument again = IniDocument::Parse(ini.Bytes());
            EXPECT_EQ(again.Encoding(), read);
            EXPECT_EQ(again.ReadString("Param", "D", ""), "1");
        }
    }
}

TEST(IniFile, WritesCreateAndReplaceTheFile) {
    TempDir dir;
    const std::string path = dir / "x.ini";
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
    ini.WriteString("S", "K", "v");
    ini.WriteBool("S", "B", true);
    ini.WriteInteger("T", "I", 0x2);
    EXPECT_EQ(ReadFile(path), "[S]\r\nK=v\r\nB=1\r\n[T]\r\nI=2\r\n");
    EXPECT_EQ(ini.ReadInteger("T", "I", 0), 2);
    // Permissions of an existing file are kept; no temporary file is left behind.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ini.WriteString("S", "K", "w");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(IniFile, FailedWritesLeaveTheFileAndSayWhere) {
    TempDir dir;
    const std::string path = dir / "ro.ini";
    WriteFile(path, "[S]\r\nK=old\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    std::filesystem::create_directory(dir / "folder.ini");
    // The path and the reason (a folder in the file's place says so too).
    const std::pair<std::string, std::string> cases[] = {
        {path, "Permission denied"},
        {dir / "missing/x.ini", "No such file or directory"},
        {dir / "folder.ini", "Is a directory"},
    };
    for (const auto& [file, reason] : cases) {
        TIniFile ini(file);
        try {
            ini.WriteString("S", "K", "new");
            ADD_FAILURE() << "no error for " << file;
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + file + " (" + reason + ")");
        }
    }
    EXPECT_EQ(ReadFile(path), "[S]\r\nK=old\r\n");
    EXPECT_EQ(TIniFile(path).ReadString("S", "K", ""), "old");
}

// A settings file that is a link, a device, a FIFO or far too large: reads return at once
// with nothing, writes fail naming the file, and a link keeps pointing at its file.
TEST(IniFile, OddFilesNeverStallAndLinksAreWrittenThrough) {
    TempDir dir;
    WriteFile(dir / "real.ini", "[S]\r\nK=old\r\n");
    std::filesystem::create_symlink("real.ini", dir / "link.ini");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.ini");
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    WriteFile(dir / "huge.ini", "");
    std::filesystem::resize_file(dir / "huge.ini", 100u << 20);
    struct Case {
        const char* name;
        std::string path;
        std::string read;  // K as read
        bool writes;
    } cases[] = {
        {"link to a settings file", dir / "link.ini", "old", true},
        {"link to an endless device", dir / "zero.ini", "def", false},
        {"FIFO nobody writes", dir / "fifo.ini", "def", false},
        {"100 MB file", dir / "huge.ini", "def", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile ini(c.path);
        EXPECT_EQ(ini.ReadString("S", "K", "def"), c.read);
        try {
            ini.WriteString("S", "K", "new");
            EXPECT_TRUE(c.writes);
        } catch (const IniWriteError& e) {
            EXPECT_FALSE(c.writes);
            EXPECT_EQ(std::string(e.what()).rfind("Unable to write to " + c.path + " (", 0), 0u)
                << e.what();
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadFile(dir / "real.ini"), "[S]\r\nK=new\r\n");
    EXPECT_EQ(std::filesystem::file_size(dir / "huge.ini"), 100u << 20);
}

// A byte-order mark before the first section (editors put one in) is not part of its name, and
// is written back as it was.
TEST(IniFile, AByteOrderMarkIsNotPartOfTheFirstLine) {
    TempDir dir;
    const std::string path = dir / "bom.ini";
    WriteFile(path, "\xEF\xBB\xBF[System]\r\nSetCode=777777\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("System", "SetCode", ""), "777777");
    ini.WriteString("System", "Language", "1");
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF[System]\r\nSetCode=777777\r\nLanguage=1\r\n");
}

// A link is followed for a write only by the kernel's rule for links in folders others may
// write (the link is this user's or the folder owner's), and only to a settings file of this
// user: never to a shell start-up file another user's link points at.
TEST(IniFile, LinksOfOtherUsersAreNotWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
    constexpr uid_t kOther = 65534;
    TempDir dir;
    const std::string shell = "# my shell start-up file\nexport EDITOR=vi\n";
    const std::string settings = "[System]\r\nLanguage=0\r\n";
    std::filesystem::create_directory(dir / "sticky");
    ::chmod((dir / "sticky").c_str(), 01777);
    std::filesystem::create_directory(dir / "others");  // another user's folder, open to all
    ::chmod((dir / "others").c_str(), 0777);
    ASSERT_EQ(::chown((dir / "others").c_str(), kOther, kOther), 0);
    struct Case {
        const char* name;
        std::string folder;
        uid_t linkOwner;
        std::string target;   // "" for a link to nothing
        std::string content;  // of the target
        bool writes;
    } cases[] = {
        {"another user's link in a sticky folder", "sticky", kOther, "bashrc", shell, false},
        {"another user's link to a settings file", "sticky", kOther, "mine.ini", settings, false},
        {"another user's link to nothing", "sticky", kOther, "", "", false},
        {"the folder owner's link to a shell file", "others", kOther, "bashrc", shell, false},
        {"the folder owner's link to my settings file", "others", kOther, "mine.ini", settings,
         true},
        {"the folder owner's link to another program's INI file of mine", "others", kOther,
         "gitconfig", "[user]\n\tname = Alice\n", false},
        {"the folder owner's link to an empty file of mine", "others", kOther, "empty", "", false},
        {"my own link to my settings file", "sticky", ::geteuid(), "mine.ini", settings, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.target.empty() ? dir / "nothing" : dir / c.target;
        std::filesystem::remove(target);
        if (!c.target.empty()) WriteFile(target, c.content);
        const std::string link = dir / (c.folder + "/QeltCfg.ini");
        std::filesystem::remove(link);
        std::filesystem::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        TIniFile ini(link);
        bool wrote = true;
        try {
            ini.WriteString("System", "Language", "1");
        } catch (const IniWriteError& e) {
            wrote = false;
            EXPECT_NE(std::string(e.what()).find("a link this program does not follow"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(wrote, c.writes);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        if (c.target.empty())
            EXPECT_FALSE(std::filesystem::exists(target));
        else if (!c.writes)
            EXPECT_EQ(ReadFile(target), c.content);
        else
            EXPECT_EQ(ReadFile(target), "[System]\r\nLanguage=1\r\n");
    }
}
