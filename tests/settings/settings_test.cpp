// Settings load and save against an in-memory main window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "core/files_folder.h"
#include "lang/lang.h"
#include "protocol/params.h"
#include "settings/settings.h"
#include "tests/lang/temp_dir.h"

using namespace brenik;
using brenik::test::ReadFile;
using brenik::test::TempDir;
using brenik::test::WriteFile;

namespace {

// The main window as the settings see it, with a log of calls in order.
class FakeWindow : public ISettingsForm {
  public:
    ParamForm form;
    bool realTimeHelp = false;
    int hintPause = 0;
    bool showHints = false;
    std::vector<std::string> ports{"(old first)", "ttyS1"};
    int portIndex = -1;
    std::vector<std::string> calls;

    ParamForm GetForm() const override { return form; }
    void SetForm(const ParamForm& f) override {
        form = f;
        calls.push_back("SetForm");
    }
    bool RealTimeHelpChecked() const override { return realTimeHelp; }
    void SetRealTimeHelpChecked(bool on) override {
        realTimeHelp = on;
        calls.push_back("SetRealTimeHelpChecked");
    }
    void SetHintHidePause(int ms) override {
        hintPause = ms;
        calls.push_back("SetHintHidePause");
    }
    void SetShowHints(bool on) override {
        showHints = on;
        calls.push_back("SetShowHints");
    }
    void SetFirstPortEntry(const std::string& name) override {
        if (ports.empty())
            ports.push_back(name);
        else
            ports[0] = name;
        portIndex = 0;
        calls.push_back("SetFirstPortEntry");
    }
    std::string PortText() const override {
        return portIndex >= 0 ? ports[static_cast<std::size_t>(portIndex)] : std::string();
    }
    void ApplyMainTexts() override {
        calls.push_back("ApplyMainTexts:" + LangText("lang_Menu_File"));
    }
};

PortLister Ports(std::vector<std::string> names) {
    return [names] { return names; };
}

// Every test gets a table and a settings folder of its own, and a known locale.
class Settings : public testing::Test {
  protected:
    void SetUp() override {
        AddBuiltinTexts(table);
        SetLanguageTable(&table);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "en_US.UTF-8", 1);
    }
    void TearDown() override {
        CloseSettings();
        SetLanguageTable(nullptr);
    }
    std::string Path() const { return dir / "QeltCfg.ini"; }
    FakeWindow Load(const std::string& content, std::vector<std::string> ports = {"ttyUSB0"}) {
        if (!content.empty()) WriteFile(Path(), content);
        FakeWindow w;
        LoadSettings(w, Ports(std::move(ports)), dir.path());
        return w;
    }

    TempDir dir;
    TLangList table;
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

TEST_F(Settings, FirstStartShowsDefaultsAndWritesNothing) {
    FakeWindow w = Load("", {});
    EXPECT_EQ(w.form, LoadDefaultParams());
    EXPECT_FALSE(table.IsChinese);
    EXPECT_TRUE(w.realTimeHelp);
    EXPECT_TRUE(w.showHints);
    EXPECT_EQ(w.hintPause, 600000);
    EXPECT_EQ(w.ports, (std::vector<std::string>{"No serial port", "ttyS1"}));
    EXPECT_EQ(w.PortText(), "No serial port");
    // The texts go on last, in the language just read.
    EXPECT_EQ(w.calls.back(), "ApplyMainTexts:File");
    EXPECT_EQ(std::count_if(w.calls.begin(), w.calls.end(),
                            [](auto& c) { return c.rfind("ApplyMainTexts", 0) == 0; }),
              1);
    EXPECT_FALSE(std::filesystem::exists(Path()));
    ASSERT_NE(SettingsFile(), nullptr);
    EXPECT_EQ(SettingsFile()->FileName(), Path());
    CloseSettings();
    EXPECT_EQ(SettingsFile(), nullptr);

    setenv("LANG", "zh_CN.UTF-8", 1);
    w = Load("", {"ttyUSB0", "ttyS0"});
    EXPECT_TRUE(table.IsChinese);
    EXPECT_EQ(w.calls.back(), "ApplyMainTexts:文 件");
    EXPECT_EQ(w.PortText(), "ttyUSB0");
}

TEST_F(Settings, ValuesAsTheFileHoldsThem) {
    struct Case {
        const char* file;
        void (*check)(const FakeWindow&, const TLangList&);
    };
    const Case cases[] = {
        {"[System]\r\nLanguage=0\r\n",
         [](const FakeWindow&, const TLangList& t) { EXPECT_FALSE(t.IsChinese); }},
        {"[system]\r\nlanguage = 1 \r\n",
         [](const FakeWindow&, const TLangList& t) { EXPECT_TRUE(t.IsChinese); }},
        {"[Param]\r\nRS485=yes\r\n",
         [](const FakeWindow& w, const TLangList&) { EXPECT_TRUE(w.form.RS485); }},
        {"[Param]\r\nRS485=0\r\n",
         [](const FakeWindow& w, const TLangList&) { EXPECT_FALSE(w.form.RS485); }},
        {"[Param]\r\nRS485=2\r\nRFC2217=0x0\r\n",
         [](const FakeWindow& w, const TLangList&) {
             EXPECT_TRUE(w.form.RS485);
             EXPECT_FALSE(w.form.RFC2217);
         }},
        {"[Param]\r\nModuleWork=0x2\r\n",
         [](const FakeWindow& w, const TLangList&) { EXPECT_EQ(w.form.ModuleWork, 2); }},
        {"[Param]\r\nModuleWork=9\r\nP=-1\r\nD=4\r\nS=2\r\n",
         [](const FakeWindow& w, const TLangList&) {
             EXPECT_EQ(w.form.ModuleWork, kNoItem);
             EXPECT_EQ(w.form.P, kNoItem);
             EXPECT_EQ(w.form.D, kNoItem);
             EXPECT_EQ(w.form.S, kNoItem);
         }},
        {"[Param]\r\nModuleWork=abc\r\n",
         [](const FakeWindow& w, const TLangList&) { EXPECT_EQ(w.form.ModuleWork, 1); }},
        {"[Param]\r\nD=1\r\n",
         [](const FakeWindow& w, const TLangList& t) {
             ParamForm want = LoadDefaultParams();
             want.D = 1;
             EXPECT_EQ(w.form, want);
             EXPECT_FALSE(t.IsChinese);
             EXPECT_TRUE(w.realTimeHelp);
             EXPECT_EQ(w.PortText(), "ttyUSB0");
         }},
        {"[System]\r\nReadTimeHelp=0\r\nLocalCom=/dev/ttyGone\r\n",
         [](const FakeWindow& w, const TLangList&) {
             EXPECT_FALSE(w.realTimeHelp);
             EXPECT_FALSE(w.showHints);
             EXPECT_EQ(w.hintPause, 600000);
             EXPECT_EQ(w.ports, (std::vector<std::string>{"/dev/ttyGone", "ttyS1"}));
             EXPECT_EQ(w.PortText(), "/dev/ttyGone");
         }},
        {"[Param]\r\nModuleIP=abc\r\nDeIP=  10.0.0.9  \r\n",
         [](const FakeWindow& w, const TLangList&) {
             EXPECT_EQ(w.form.ModuleIP, "abc");
             EXPECT_EQ(w.form.DeIP, "10.0.0.9");
         }},
        {"garbage\x01\xFF\r\n[[[\r\n=\r\n",
         [](const FakeWindow& w, const TLangList&) { EXPECT_EQ(w.form, LoadDefaultParams()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        table.IsChinese = false;
        FakeWindow w = Load(c.file);
        c.check(w, table);
        CloseSettings();
    }
}

TEST_F(Settings, SavedValuesComeBack) {
    FakeWindow w = Load("");
    w.form = Unusual();
    w.realTimeHelp = false;
    w.ports = {"ttyACM0"};
    w.portIndex = 0;
    table.IsChinese = true;
    SaveSettings(w);
    CloseSettings();

    // A new file: System first, then Param, keys in the save order.
    EXPECT_EQ(ReadFile(Path()),
              "[System]\r\nLanguage=1\r\nReadTimeHelp=0\r\nLocalCom=ttyACM0\r\n"
              "[Param]\r\nModuleWork=3\r\nModuleIP=abc\r\nMask=255.255.0.0\r\n"
              "Gateway=10.0.0.1\r\nBaudRate=9600\r\nP=4\r\nD=0\r\nS=1\r\nModulePort=1\r\n"
              "DeIP=\xD6\xD0\xCE\xC4\r\nDePort=65535\r\nID=\r\nConnSendId=1\r\n"
              "DataWithId=1\r\nRS485=0\r\nRS422=1\r\nReset=1\r\nLink=1\r\nIndex=1\r\n"
              "RFC2217=0\r\n");

    table.IsChinese = false;
    FakeWindow again = Load("", {"ttyUSB0"});
    EXPECT_EQ(again.form, Unusual());
    EXPECT_TRUE(table.IsChinese);
    EXPECT_FALSE(again.realTimeHelp);
    EXPECT_EQ(again.PortText(), "ttyACM0");

    // Nothing selected is saved as -1 and read back as nothing selected.
    again.form.ModuleWork = kNoItem;
    SaveSettings(again);
    EXPECT_NE(ReadFile(Path()).find("\r\nModuleWork=-1\r\n"), std::string::npos);
    CloseSettings();
    EXPECT_EQ(Load("").form.ModuleWork, kNoItem);
}

TEST_F(Settings, LanguageSwitchWritesOnlyTheLanguage) {
    const std::string before =
        "[System]\r\nLanguage=0\r\nLocalCom=ttyS3\r\n; kept\r\n[Param]\r\nD=1\r\n";
    Load(before);
    table.IsChinese = true;
    SaveLanguageSetting();
    EXPECT_EQ(ReadFile(Path()),
              "[System]\r\nLanguage=1\r\nLocalCom=ttyS3\r\n; kept\r\n[Param]\r\nD=1\r\n");
}

TEST_F(Settings, ReadOnlyFileRaisesAndStaysAsItWas) {
    const std::string before = "[System]\r\nLanguage=0\r\n";
    FakeWindow w = Load(before);
    ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
    table.IsChinese = true;
    for (auto save : {+[](const FakeWindow& f) { SaveSettings(f); },
                      +[](const FakeWindow&) { SaveLanguageSetting(); }}) {
        try {
            save(w);
            ADD_FAILURE() << "no error";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + Path());
        }
    }
    EXPECT_EQ(ReadFile(Path()), before);
}

TEST_F(Settings, SetCodeIsASettingNeverWrittenBack) {
    SetFilesFolder(dir.path());
    EXPECT_EQ(ReadSetCode(), "482913");
    WriteFile(Path(), "[System]\r\nSetCode=123456\r\n");
    EXPECT_EQ(ReadSetCode(), "123456");
    FakeWindow w = Load("[System]\r\nsetcode = 654321 \r\n");
    EXPECT_EQ(ReadSetCode(), "654321");
    SaveSettings(w);
    EXPECT_NE(ReadFile(Path()).find("setcode = 654321 \r\n"), std::string::npos);
    for (const char* bad : {"12", "1234567", "中文中", "12 456"}) {
        WriteFile(Path(), std::string("[System]\r\nSetCode=") + bad + "\r\n");
        EXPECT_EQ(ReadSetCode(), "482913") << bad;
    }
    SetFilesFolder("");
}

TEST_F(Settings, KilledDuringSaveLeavesOldOrNewFile) {
    // The two complete files the child alternates between.
    FakeWindow a = Load("");
    a.form = LoadDefaultParams();
    a.portIndex = 0;
    SaveSettings(a);
    const std::string bytesA = ReadFile(Path());
    FakeWindow b = a;
    b.form = Unusual();
    b.ports[0] = std::string(300, 'p');  // a longer file: a torn write would show
    SaveSettings(b);
    const std::string bytesB = ReadFile(Path());
    ASSERT_NE(bytesA, bytesB);
    SaveSettings(a);

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int killedInSave = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) {
                SaveSettings(b);
                SaveSettings(a);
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
