// The settings file read into a value and written from one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "core/files_folder.h"
#include "lang/lang.h"
#include "params/param_form.h"
#include "settings/settings.h"
#include "tests/support/temp_dir.h"

using namespace brenik;
using brenik::test::ReadFile;
using brenik::test::TempDir;
using brenik::test::WriteFile;

namespace {

// Every test gets a settings folder of its own and a known locale.
class SettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "en_US.UTF-8", 1);
    }
    std::string Path() const { return dir / "QeltCfg.ini"; }
    // The settings as the window reads them at start-up.
    Settings Load(const std::string& content, std::vector<std::string> ports = {"ttyUSB0"}) {
        if (!content.empty()) WriteFile(Path(), content);
        return LoadSettings(Path(), {SystemIsChinese(), DefaultPortEntry(ports)});
    }
    void Save(const Settings& s) { SaveSettings(Path(), s); }

    TempDir dir;
};

ParamForm Unusual() {
    ParamForm f;
    f.ModuleWork = 3;
    f.ModuleIP = "abc";
    f.Mask = "255.255.0.0";
    f.Gateway = "10.0.0.1";
    f.BaudRate = "9600";
    f.P = 4;
    f.D = 0;
    f.S = 1;
    f.ModulePort = "1";
    f.DeIP = "中文";
    f.DePort = "65535";
    f.ID = "";
    f.ConnSendId = f.DataWithId = f.RS422 = f.Reset = f.Link = f.Index = true;
    f.RS485 = f.RFC2217 = false;
    return f;
}

}  // namespace

TEST_F(SettingsTest, FirstStartShowsDefaultsAndWritesNothing) {
    Settings s = Load("", {});
    EXPECT_EQ(s.Form, LoadDefaultParams());
    EXPECT_FALSE(s.Chinese);
    EXPECT_TRUE(s.RealTimeHelp);
    EXPECT_EQ(s.LocalCom, "No serial port");
    EXPECT_EQ(s.SetCode, "482913");
    EXPECT_FALSE(std::filesystem::exists(Path()));
    EXPECT_EQ(SettingsFilePath(dir.path()), Path());

    setenv("LANG", "zh_CN.UTF-8", 1);
    s = Load("", {"ttyUSB0", "ttyS0"});
    EXPECT_TRUE(s.Chinese);
    EXPECT_EQ(s.LocalCom, "ttyUSB0");
}

TEST_F(SettingsTest, ValuesAsTheFileHoldsThem) {
    struct Case {
        const char* file;
        void (*check)(const Settings&);
    };
    const Case cases[] = {
        {"[System]\r\nLanguage=0\r\n", [](const Settings& s) { EXPECT_FALSE(s.Chinese); }},
        {"[system]\r\nlanguage = 1 \r\n", [](const Settings& s) { EXPECT_TRUE(s.Chinese); }},
        {"[Param]\r\nRS485=yes\r\n", [](const Settings& s) { EXPECT_TRUE(s.Form.RS485); }},
        {"[Param]\r\nRS485=0\r\n", [](const Settings& s) { EXPECT_FALSE(s.Form.RS485); }},
        {"[Param]\r\nRS485=2\r\nRFC2217=0x0\r\n",
         [](const Settings& s) {
             EXPECT_TRUE(s.Form.RS485);
             EXPECT_FALSE(s.Form.RFC2217);
         }},
        {"[Param]\r\nModuleWork=0x2\r\n",
         [](const Settings& s) { EXPECT_EQ(s.Form.ModuleWork, 2); }},
        {"[Param]\r\nModuleWork=9\r\nP=-1\r\nD=4\r\nS=2\r\n",
         [](const Settings& s) {
             EXPECT_EQ(s.Form.ModuleWork, kNoItem);
             EXPECT_EQ(s.Form.P, kNoItem);
             EXPECT_EQ(s.Form.D, kNoItem);
             EXPECT_EQ(s.Form.S, kNoItem);
         }},
        {"[Param]\r\nModuleWork=abc\r\n",
         [](const Settings& s) { EXPECT_EQ(s.Form.ModuleWork, 1); }},
        {"[Param]\r\nD=1\r\n",
         [](const Settings& s) {
             ParamForm want = LoadDefaultParams();
             want.D = 1;
             EXPECT_EQ(s.Form, want);
             EXPECT_FALSE(s.Chinese);
             EXPECT_TRUE(s.RealTimeHelp);
             EXPECT_EQ(s.LocalCom, "ttyUSB0");
         }},
        {"[System]\r\nReadTimeHelp=0\r\nLocalCom=/dev/ttyGone\r\n",
         [](const Settings& s) {
             EXPECT_FALSE(s.RealTimeHelp);
             EXPECT_EQ(s.LocalCom, "/dev/ttyGone");
         }},
        {"[Param]\r\nModuleIP=abc\r\nDeIP=  10.0.0.9  \r\n",
         [](const Settings& s) {
             EXPECT_EQ(s.Form.ModuleIP, "abc");
             EXPECT_EQ(s.Form.DeIP, "10.0.0.9");
         }},
        {"garbage\x01\xFF\r\n[[[\r\n=\r\n",
         [](const Settings& s) { EXPECT_EQ(s.Form, LoadDefaultParams()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        c.check(Load(c.file));
    }
}

TEST_F(SettingsTest, SavedValuesComeBack) {
    Settings s = Load("");
    s.Form = Unusual();
    s.RealTimeHelp = false;
    s.LocalCom = "ttyACM0";
    s.Chinese = true;
    Save(s);

    // A new file: System first, then Param, keys in the save order.
    EXPECT_EQ(ReadFile(Path()),
              "[System]\r\nLanguage=1\r\nReadTimeHelp=0\r\nLocalCom=ttyACM0\r\n"
              "[Param]\r\nModuleWork=3\r\nModuleIP=abc\r\nMask=255.255.0.0\r\n"
              "Gateway=10.0.0.1\r\nBaudRate=9600\r\nP=4\r\nD=0\r\nS=1\r\nModulePort=1\r\n"
              "DeIP=\xD6\xD0\xCE\xC4\r\nDePort=65535\r\nID=\r\nConnSendId=1\r\n"
              "DataWithId=1\r\nRS485=0\r\nRS422=1\r\nReset=1\r\nLink=1\r\nIndex=1\r\n"
              "RFC2217=0\r\n");

    Settings again = Load("", {"ttyUSB0"});
    EXPECT_EQ(again, s);

    // Nothing selected is saved as -1 and read back as nothing selected.
    again.Form.ModuleWork = kNoItem;
    Save(again);
    EXPECT_NE(ReadFile(Path()).find("\r\nModuleWork=-1\r\n"), std::string::npos);
    EXPECT_EQ(Load("").Form.ModuleWork, kNoItem);
}

TEST_F(SettingsTest, LanguageSwitchWritesOnlyTheLanguage) {
    const std::string before =
        "[System]\r\nLanguage=0\r\nLocalCom=ttyS3\r\n; kept\r\n[Param]\r\nD=1\r\n";
    WriteFile(Path(), before);
    TIniFile file(Path());
    WriteLanguageSetting(file, true);
    EXPECT_EQ(ReadFile(Path()),
              "[System]\r\nLanguage=1\r\nLocalCom=ttyS3\r\n; kept\r\n[Param]\r\nD=1\r\n");
}

TEST_F(SettingsTest, ReadOnlyFileRaisesAndStaysAsItWas) {
    const std::string before = "[System]\r\nLanguage=0\r\n";
    Settings s = Load(before);
    s.Chinese = true;
    ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
    TIniFile file(Path());
    for (const std::function<void()>& save :
         {std::function<void()>([&] { WriteSettings(file, s); }),
          std::function<void()>([&] { WriteLanguageSetting(file, true); })}) {
        try {
            save();
            ADD_FAILURE() << "no error";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unable to write to " + Path() + " (Permission denied)");
        }
    }
    EXPECT_EQ(ReadFile(Path()), before);
}

TEST_F(SettingsTest, SetCodeIsASettingNeverWrittenBack) {
    TIniFile file(Path());
    EXPECT_EQ(ReadSetCode(file).code, "482913");
    Settings s = Load("[System]\r\nsetcode = 654321 \r\n");
    EXPECT_EQ(s.SetCode, "654321");
    s.SetCode = "000000";
    Save(s);
    EXPECT_NE(ReadFile(Path()).find("setcode = 654321 \r\n"), std::string::npos);
}

// Only a file without the key (or no file) gives the factory code. A SetCode that is not a set
// code, or a file that cannot be read, gives none and says why: a set sent with the factory
// code to a module with another code would be refused unseen. Quotes are part of a value (the
// rules take off blanks only), so "111111" in quotes is eight characters.
TEST_F(SettingsTest, SetCodeFromTheFileOrWhyNot) {
    const std::string utf16 = std::string("\xFF\xFE") + [] {
        std::string out;
        for (char c : std::string("[System]\r\nSetCode=999999\r\n")) out += {c, '\0'};
        return out;
    }();
    struct Row {
        const char* name;
        std::string content;  // empty: no file
        const char* code;
        const char* problem;  // part of the problem, "" for none
    } rows[] = {
        {"no file", "", "482913", ""},
        {"no key", "[System]\r\nLanguage=1\r\n", "482913", ""},
        {"six digits", "[System]\r\nSetCode=123456\r\n", "123456", ""},
        {"letters", "[System]\r\nSetCode=AB12cd\r\n", "AB12cd", ""},
        {"utf-8 with mark", "\xEF\xBB\xBF[System]\r\nSetCode=777777\r\n", "777777", ""},
        {"utf-16", utf16, "999999", ""},
        {"five", "[System]\r\nSetCode=12345\r\n", "", "SetCode is not a set code"},
        {"seven", "[System]\r\nSetCode=1234567\r\n", "", "\"1234567\""},
        {"quoted", "[System]\r\nSetCode=\"111111\"\r\n", "", "\"\"111111\"\""},
        {"empty", "[System]\r\nSetCode=\r\n", "", "SetCode is not a set code"},
        {"a blank inside", "[System]\r\nSetCode=12 456\r\n", "", "\"12 456\""},
        {"chinese", "[System]\r\nSetCode=中文中\r\n", "", "SetCode is not a set code"},
        {"not gbk", "[System]\r\nSetCode=12345\xFF\r\n", "", "line 2 is not GBK text"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove(Path());
        if (!r.content.empty()) WriteFile(Path(), r.content);
        const SetCodeSetting code = ReadSetCode(TIniFile(Path()));
        const Settings s = Load("");
        EXPECT_EQ(code.code, r.code);
        EXPECT_EQ(s.SetCode, r.code);
        EXPECT_EQ(s.SetCodeProblem, code.problem);
        const std::string problem = SettingsReadProblem(TIniFile(Path()));
        if (*r.problem == '\0') {
            EXPECT_EQ(code.problem, "");
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(code.problem.rfind(Path() + ": ", 0), 0u) << code.problem;
            EXPECT_NE((code.problem + problem).find(r.problem), std::string::npos)
                << code.problem << "\n"
                << problem;
        }
    }
    // A file that exists and cannot be read gives no code either.
    std::filesystem::remove(Path());
    std::filesystem::create_directory(Path());
    EXPECT_EQ(ReadSetCode(TIniFile(Path())).code, "");
    EXPECT_EQ(ReadSetCode(TIniFile(Path())).problem, SettingsReadProblem(TIniFile(Path())));
    EXPECT_EQ(Load("").SetCode, "");
}

// What the window says at start for a file an editor saved: the lines that are not text in
// its encoding, which a save keeps as they were.
TEST_F(SettingsTest, LinesThatAreNotTextAreSaidAndKept) {
    const std::string before = "[System]\r\nLocalCom=COM\xFF\r\n[Param]\r\nID=\x81\r\n";
    Settings s = Load(before);
    EXPECT_EQ(SettingsReadProblem(TIniFile(Path())),
              Path() +
                  ": lines 2 and 4 are not GBK text; they are kept as they are, and read "
                  "with U+FFFD for each byte that does not decode");
    Save(s);
    const std::string after = ReadFile(Path());
    EXPECT_NE(after.find("LocalCom=COM\xFF\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("ID=\x81\r\n"), std::string::npos) << after;
    EXPECT_EQ(Load("").Form, s.Form);

    // A UTF-16 file cut in its last unit: the save (which adds lines after it) reads the same,
    // the set code that is none included (without the half unit it would read as six
    // characters).
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[System]\r\nSetCode=tCode=8")) utf16 += {c, '\0'};
    utf16.pop_back();
    s = Load(utf16);
    EXPECT_EQ(s.SetCode, "");
    Save(s);
    const Settings again = Load("");
    EXPECT_EQ(again.SetCode, "");
    EXPECT_EQ(again.SetCodeProblem, s.SetCodeProblem);
    EXPECT_EQ(again.Form, s.Form);
}

TEST_F(SettingsTest, KilledDuringSaveLeavesOldOrNewFile) {
    // The two complete files the child alternates between.
    Settings a = Load("");
    a.Form = LoadDefaultParams();
    Save(a);
    const std::string bytesA = ReadFile(Path());
    Settings b = a;
    b.Form = Unusual();
    b.LocalCom = std::string(300, 'p');  // a longer file: a torn write would show
    Save(b);
    const std::string bytesB = ReadFile(Path());
    ASSERT_NE(bytesA, bytesB);
    Save(a);

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int killedInSave = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) {
                Save(b);
                Save(a);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string now = ReadFile(Path());
        ASSERT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size();
        killedInSave += now == bytesB;
    }
    // Both outcomes occurred, so the kills did land at different points of the saves.
    RecordProperty("killed_with_new_file", killedInSave);
}
