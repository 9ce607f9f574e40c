// The language file: its exact bytes, the field rules when reading it, the first and second
// start, write failures, and brenikctl lang-file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "core/gbk.h"
#include "core/sys_error.h"
#include "core/text_encoding.h"
#include "lang/lang.h"
#include "tests/cli/run_command.h"
#include "tests/support/temp_dir.h"

using namespace brenik;
using brenik::test::ReadFile;
using brenik::test::TempDir;
using brenik::test::WriteFile;

namespace {

TLangList Builtins() {
    TLangList t;
    AddBuiltinTexts(t);
    return t;
}

// Reads one file (given as UTF-8 text, stored as GBK) into a table with the built-in rows.
TLangList WithFile(const std::string& utf8Text) {
    TLangList t = Builtins();
    t.ReadLanguageText(Utf8ToGbk(utf8Text));
    return t;
}

std::pair<std::string, std::string> Both(TLangList& t, const std::string& key) {
    t.IsChinese = true;
    std::string zh = t.GetText(key);
    t.IsChinese = false;
    return {zh, t.GetText(key)};
}

}  // namespace

TEST(LanguageFile, WrittenBytesAreExact) {
    TLangList t = Builtins();
    const std::string bytes = t.LanguageFileBytes();
    // GBK, no byte-order mark, the exact header lines.
    const std::string header1 = Utf8ToGbk(
        ";语言文件格式为: 名称|中文|英文，竖线分割，逗号与分号为注释，///为换行，空行自动忽略\r\n");
    const std::string header2 =
        ";Language file format: Name|Chinese|English\xA3\xACvertical is delimiter\xA3\xAC comma "
        "or semicolon is Comments\xA3\xAC///is newline\xA3\xAC"
        "Empty lines automatically ignored\r\n";
    ASSERT_EQ(bytes.substr(0, header1.size()), header1);
    ASSERT_EQ(bytes.substr(header1.size(), header2.size()), header2);
    EXPECT_EQ(header1.substr(0, 5), ";\xD3\xEF\xD1\xD4");  // ";语言" in GBK

    std::string expected = header1 + header2 + " \r\n";
    expected += "lang_Main_Title|Brenik-Tavrix-Setup|Brenik-Tavrix-Setup\r\n";
    expected += "lang_Main_AppTitle|Brenik-Tavrix-Setup|Brenik-Tavrix-Setup\r\n";
    expected += "lang_Menu_File|\xCE\xC4 \xBC\xFE|File\r\n";
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);

    // One CR LF line per row after the three header lines; no lone CR or LF anywhere.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_GT(i, 0u);
            ASSERT_EQ(bytes[i - 1], '\r');
            ++lines;
        } else if (bytes[i] == '\r') {
            ASSERT_EQ(bytes[i + 1], '\n');
        }
    }
    EXPECT_EQ(lines, 3 + kBuiltinRowCount);
    EXPECT_NE(bytes.find("\r\nlang_Ts_NoSelected|" +
                         Utf8ToGbk("没有选中要操作的模块，请先搜索到设备，选中一个设备再操作") +
                         "|No selected device, please search and choose one device first.\r\n"),
              std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST(LanguageFile, LineBreaksInTextsBecomeTheSign) {
    TLangList t;
    t.AddText("k", "一\r\n二", "one\r\ntwo\nthree");
    EXPECT_NE(t.LanguageFileBytes().find("k|" + Utf8ToGbk("一///二") + "|one///two///three\r\n"),
              std::string::npos);
}

TEST(LanguageFile, FieldRules) {
    struct Case {
        const char* file;  // UTF-8; stored as GBK
        const char* lookup;
        const char* chinese;
        const char* english;
    };
    const Case cases[] = {
        {"lang_Menu_File|甲|B\r\n", "lang_Menu_File", "甲", "B"},
        {"lang_Menu_File||B\r\n", "lang_Menu_File", "", "B"},
        {"lang_Menu_File|甲\r\n", "lang_Menu_File", "", "甲"},
        {"lang_Menu_File|a|b|c\r\n", "lang_Menu_File", "a", "c"},
        {"lang_Menu_File|一///二|one///two\r\n", "lang_Menu_File", "一\n二", "one\ntwo"},
        {"lang_Menu_File|a////b|/////\r\n", "lang_Menu_File", "a\n/b", "\n//"},
        {"LANG_MENU_FILE| 甲 | B \r\n", "lang_Menu_File", " 甲 ", " B "},
        // The key keeps its "///"; only texts are converted.
        {"a///b|x|y\r\n", "a///b", "x", "y"},
        // A file row found through its texts.
        {"lang_Menu_File|甲|B\r\n", "b", "甲", "B"},
        // A comment only with ';'; a leading comma belongs to the key.
        {";lang_Menu_File|x|y\r\n", "lang_Menu_File", "文 件", "File"},
        {",lang_Menu_File|x|y\r\n", "lang_Menu_File", "文 件", "File"},
        {",lang_Menu_File|x|y\r\n", ",lang_Menu_File", "x", "y"},
        // LF alone ends a line too; the last line needs no line end.
        {"lang_Menu_Quit|q|Q\nlang_Menu_File|x|y", "lang_Menu_File", "x", "y"},
        // A CR not followed by LF drops the rest of its line.
        {"lang_Menu_File|x|y\rlang_Menu_Quit|q|Q\r\n", "lang_Menu_File", "x", "y"},
        {"lang_Menu_File|x|y\rlang_Menu_Quit|q|Q\r\n", "lang_Menu_Quit", "退 出", "Quit"},
        {"lang_Menu_File|x\r|y\r\n", "lang_Menu_File", "", "x"},
        // 0x1A ends the file.
        {"lang_Menu_Quit|q|Q\r\n\x1Alang_Menu_File|x|y\r\n", "lang_Menu_File", "文 件", "File"},
        {"lang_Menu_Quit|q|Q\r\n\x1Alang_Menu_File|x|y\r\n", "lang_Menu_Quit", "q", "Q"},
        // The first matching file line wins.
        {"lang_Menu_File|1|2\r\nlang_Menu_File|3|4\r\n", "lang_Menu_File", "1", "2"},
        // A GBK character whose second byte is 0x7C is not a bar.
        {"lang_Menu_File|亅|B\r\n", "lang_Menu_File", "亅", "B"},
    };
    for (const auto& c : cases) {
        TLangList t = WithFile(c.file);
        auto [zh, en] = Both(t, c.lookup);
        EXPECT_EQ(zh, c.chinese) << c.file;
        EXPECT_EQ(en, c.english) << c.file;
    }
}

TEST(LanguageFile, LinesWithoutBarsAndEmptyLines) {
    TLangList t = Builtins();
    t.ReadLanguageText("\r\n\r\n\n no bar here\r\n \r\n\r\r\n");
    ASSERT_EQ(t.FileKeys.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(t.FileKeys[i], "");
        EXPECT_EQ(t.FileChinese[i], "");
        EXPECT_EQ(t.FileEnglish[i], "");
    }
}

// Notepad saves UTF-8 with a byte-order mark (its default on Windows 10 and 11) or UTF-16: the
// file reads as the GBK file with the same text. 上 (U+4E0A) holds the byte 0A in UTF-16.
TEST(LanguageFile, EncodingsAnEditorSaves) {
    const std::string text =
        ";注释\r\nlang_Menu_File|上文件|File 上\r\nlang_Menu_Quit|退出///了|Quit\r\n\x1A"
        "lang_Menu_Help|after|the end\r\n";
    for (TextEncoding e :
         {TextEncoding::Gbk, TextEncoding::Utf8, TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        SCOPED_TRACE(static_cast<int>(e));
        TLangList t = Builtins();
        t.ReadLanguageText(std::string(ByteOrderMark(e)) + EncodeText(text, e));
        EXPECT_EQ(t.FileKeys.size(), 2u);
        EXPECT_EQ(Both(t, "lang_Menu_File"),
                  std::make_pair(std::string("上文件"), std::string("File 上")));
        EXPECT_EQ(Both(t, "lang_Menu_Quit").first, "退出\n了");
        TLangList builtins = Builtins();
        EXPECT_EQ(Both(t, "lang_Menu_Help"), Both(builtins, "lang_Menu_Help"));
        EXPECT_EQ(t.FileProblem("QeltLang.txt"), "");
    }
}

// A line that is not text in the file's encoding is not taken with parts changed: the built-in
// texts stand in for it, and the message names it.
TEST(LanguageFile, LinesThatAreNotTextAreNamedAndLeftOut) {
    struct Row {
        const char* name;
        std::string bytes;
        const char* problem;
    } rows[] = {
        {"gbk", "lang_Menu_File|\xFF\xD6\xD0|E\x80\x81 F\r\nlang_Menu_Quit|q|Q\r\n",
         "f: line 1 is not GBK text; the built-in texts are used in place of it"},
        {"utf-8", "\xEF\xBB\xBFlang_Menu_Quit|q|Q\r\n\r\nlang_Menu_File|\xE4\xB8|F\r\n",
         "f: line 3 is not UTF-8 text; the built-in texts are used in place of it"},
        {"utf-16 lone surrogate",
         std::string("\xFF\xFE") + EncodeText("lang_Menu_Quit|q|Q\r\n", TextEncoding::Utf16Le) +
             std::string("\x00\xD8|\0\r\0\n\0", 8) +
             EncodeText("lang_Menu_File|", TextEncoding::Utf16Le) + std::string("x", 1),
         "f: lines 2 and 3 are not UTF-16 text; the built-in texts are used in place of them"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TLangList t = Builtins();
        t.ReadLanguageText(r.bytes);
        TLangList builtins = Builtins();
        EXPECT_EQ(Both(t, "lang_Menu_File"), Both(builtins, "lang_Menu_File"));
        EXPECT_EQ(Both(t, "lang_Menu_Quit").second, "Q");
        EXPECT_EQ(t.FileProblem("f"), r.problem);
    }
}

// Every length a UTF-16 language file can be cut to reads without a fault; only a cut that
// leaves half a unit in a line's text names a line.
TEST(LanguageFile, EveryTruncationOfAUtf16File) {
    const std::string whole =
        std::string("\xFE\xFF") +
        EncodeText("lang_Menu_File|上|F\r\nlang_Menu_Quit|q|Q\r\n", TextEncoding::Utf16Be);
    for (std::size_t n = 2; n <= whole.size(); ++n) {
        TLangList t = Builtins();
        t.ReadLanguageText(whole.substr(0, n));
        // Half a unit after a CR is past the line's text (a CR ends it).
        const bool halfInText = n % 2 == 1 && whole.substr(n - 3, 2) != std::string("\0\r", 2);
        EXPECT_EQ(t.FileUndecodableLines.empty(), !halfInText) << n;
        EXPECT_EQ(t.FileKeys.size(), t.FileEnglish.size());
    }
}

TEST(LanguageFile, FirstStartWritesSecondStartReads) {
    TempDir dir;
    const std::string path = dir / "QeltLang.txt";
    {
        TLangList& t = CreateLanguageTable(dir.path());
        EXPECT_EQ(LanguageTable(), &t);
        EXPECT_TRUE(ReadFile(path) == Builtins().LanguageFileBytes());
        // The space line plus one entry per row; texts come back with "///" as LF.
        ASSERT_EQ(t.FileKeys.size(), 1 + kBuiltinRowCount);
        EXPECT_EQ(t.FileKeys[0], "");
        EXPECT_EQ(t.FileKeys[1], "lang_Main_Title");
        t.IsChinese = false;
        EXPECT_EQ(LangText("lang_Hint_ModulePort"),
                  "When work at UDP mod or TCP Server mode,\n module will listen this port.");
        EXPECT_EQ(LangText("lang_mmo_log_help5"), "");
    }
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // Second start: the file is read, not rewritten; a read-only file reads normally.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    {
        TLangList& t = CreateLanguageTable(dir.path());
        EXPECT_EQ(t.FileKeys.size(), 1 + kBuiltinRowCount);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_TRUE(ReadFile(path) == Builtins().LanguageFileBytes());
    }
    // An edited file is kept and overrides.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    WriteFile(path, Utf8ToGbk("lang_Menu_File|甲|B\r\n"));
    {
        TLangList& t = CreateLanguageTable(dir.path());
        t.IsChinese = true;
        EXPECT_EQ(LangText("lang_Menu_File"), "甲");
        EXPECT_EQ(LangText("lang_Menu_Quit"), "退 出");
    }
    EXPECT_EQ(ReadFile(path), Utf8ToGbk("lang_Menu_File|甲|B\r\n"));
    ReleaseLanguageTable();
    EXPECT_EQ(LanguageTable(), nullptr);
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(LanguageFile, UnreadableFileAddsNothing) {
    TempDir dir;
    TLangList t = Builtins();
    t.ReadLanguageFile(dir.path());  // a folder: the read fails
    t.ReadLanguageFile(dir / "missing.txt");
    t.ReadLanguageFile("");
    EXPECT_TRUE(t.FileKeys.empty());
    t.IsChinese = false;
    EXPECT_EQ(t.GetText("lang_Menu_File"), "File");
}

TEST(LanguageFile, WriteFailureRaisesTheSystemText) {
    TempDir dir;
    const std::string folder = dir / "no-such-folder/";
    try {
        CreateLanguageTable(folder);
        FAIL() << "no error";
    } catch (const LangFileError& e) {
        EXPECT_EQ(std::string(e.what()), ErrnoText(ENOENT));
        EXPECT_EQ(e.Subject(), folder + "QeltLang.txt");
        EXPECT_EQ(e.Cause(), OsCause::Errno(ENOENT));
        EXPECT_EQ(e.Kind(), ErrorKind::NotFound);
    }
    // The table exists with its complete built-in layer and an empty file layer.
    ASSERT_NE(LanguageTable(), nullptr);
    EXPECT_EQ(LanguageTable()->BuiltinKeys.size(), kBuiltinRowCount);
    EXPECT_TRUE(LanguageTable()->FileKeys.empty());
    LanguageTable()->IsChinese = false;
    EXPECT_EQ(LangText("lang_Menu_Quit"), "Quit");
    ReleaseLanguageTable();
}

// Something that is no language file never stalls the start: a file error naming it.
TEST(LanguageFile, NoRegularFileIsAFileErrorWithoutWaiting) {
    TempDir dir;
    const std::string path = dir / "QeltLang.txt";
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"link to an endless device", EINVAL},
                 {"FIFO nobody writes", EINVAL},
                 {"folder", EISDIR},
                 {"100 MB file", EFBIG},
                 {"link to a language file elsewhere", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        const std::string kind = c.name;
        if (kind.find("device") != std::string::npos)
            std::filesystem::create_symlink("/dev/zero", path);
        else if (kind.find("FIFO") != std::string::npos)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else if (kind == "folder")
            std::filesystem::create_directory(path);
        else if (kind.find("100 MB") != std::string::npos) {
            WriteFile(path, "");
            std::filesystem::resize_file(path, 100u << 20);
        } else {
            WriteFile(dir / "real.txt", Utf8ToGbk("lang_Menu_File|甲|B\r\n"));
            std::filesystem::create_symlink("real.txt", path);
        }
        TLangList t = Builtins();
        try {
            t.LoadLanguageFile(path);
            EXPECT_EQ(c.error, 0);
            t.IsChinese = false;
            EXPECT_EQ(t.GetText("lang_Menu_File"), "B");
        } catch (const LangFileError& e) {
            EXPECT_EQ(e.Cause(), OsCause::Errno(c.error));
            EXPECT_EQ(e.Subject(), path);
        }
    }
}

TEST(LanguageFile, FolderWithoutWriteAccess) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // Root writes anywhere: check as an ordinary user in a child process.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            try {
                CreateLanguageTable(dir.path());
            } catch (const LangFileError& e) {
                _exit(e.Kind() == ErrorKind::Denied && e.Cause() == OsCause::Errno(EACCES) &&
                              LanguageTable() != nullptr
                          ? 0
                          : 2);
            }
            _exit(1);
        },
        testing::ExitedWithCode(0), "");
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
}

TEST(LangFileCommand, WritesRefusesAndForces) {
    using brenik::test::RunProgram;
    if (std::getenv("BRENIK_BIN_DIR") == nullptr) {
        // This binary lives in <build>/tests/lang/.
        auto self = std::filesystem::read_symlink("/proc/self/exe");
        setenv("BRENIK_BIN_DIR", self.parent_path().parent_path().parent_path().c_str(), 1);
    }
    TempDir dir;
    const std::string path = dir / "out.txt";
    const std::string fresh = Builtins().LanguageFileBytes();

    auto r = RunProgram({"cli/brenikctl", "lang-file", path});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(ReadFile(path) == fresh);

    WriteFile(path, "edited");
    r = RunProgram({"cli/brenikctl", "lang-file", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(path), "edited");

    r = RunProgram({"cli/brenikctl", "lang-file", "--force", path});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(ReadFile(path) == fresh);

    // A folder gets QeltLang.txt inside it.
    r = RunProgram({"cli/brenikctl", "lang-file", dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir / "QeltLang.txt") == fresh);

    r = RunProgram({"cli/brenikctl", "lang-file", dir / "no/such/folder/x.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(ErrnoText(ENOENT)), std::string::npos) << r.err;
    // A path ending in '/' names a folder, made when missing (the help's example, for the
    // desktop program's folder before its first start); a plain name's folder is not made.
    const std::string made = dir / "config/brenik-tavrix-setup/";
    r = RunProgram({"cli/brenikctl", "lang-file", made});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, made + "QeltLang.txt\n");
    EXPECT_TRUE(ReadFile(made + "QeltLang.txt") == fresh);

    EXPECT_EQ(RunProgram({"cli/brenikctl", "lang-file"}).code, 2);
    EXPECT_EQ(RunProgram({"cli/brenikctl", "lang-file", "a", "b"}).code, 2);
    EXPECT_EQ(RunProgram({"cli/brenikctl", "lang-file", "--bogus", path}).code, 2);
    r = RunProgram({"cli/brenikctl", "lang-file", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("lang-file"), std::string::npos);
}
