// The main window's decisions without a toolkit: creation and closing with the settings read
// once, the commands' error policy and focus rule, the expand geometry and the About show rule,
// over a recording shell and the presenter's in-memory views.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "core/error.h"
#include "core/event_loop.h"
#include "core/files_folder.h"
#include "core/text_encoding.h"
#include "lang/lang.h"
#include "settings/ini_file.h"
#include "tests/support/memory_controls.h"
#include "tests/support/memory_views.h"
#include "tests/support/presenter_rig.h"
#include "tests/support/temp_dir.h"
#include "window/description.h"
#include "window/main_control.h"
#include "window/user_actions.h"

using namespace brenik;
using namespace brenik::test;

namespace {

struct RecordingShell : IMainWindowShell {
    void ApplyMainTexts() override { ++mainTexts; }
    void ApplyAboutTexts() override { ++aboutTexts; }
    void ShowMessageBox(const std::string& text, bool isError) override {
        (isError ? errors : helps).push_back(text);
    }
    void ShowExpanded(bool e, int width) override {
        expanded = e;
        outerWidth = width;
    }
    void SetDestinationEnabled(bool on) override { destination = on; }
    bool RealTimeHelpChecked() const override { return helpChecked; }
    void SetRealTimeHelpChecked(bool on) override { helpChecked = on; }
    void SetHints(bool shown, int pause) override {
        hints = shown;
        hidePause = pause;
    }
    void SetFirstPortEntry(const std::string& name) override { port = name; }
    std::string PortText() const override { return port; }
    void FocusLog() override { ++focus; }
    void CloseWindow() override { ++closes; }
    bool AboutShowing() const override { return aboutShowing; }
    void RaiseAbout() override { ++aboutRaised; }
    void ShowAboutModal() override { ++aboutModal; }
    void OpenWebAddress(const std::string& a) override { opened.push_back(a); }
    void SetClipboard(const std::string& t) override { clipboard = t; }
    std::string HexViewText() const override { return "AA BB "; }
    bool WaitMs(int ms) override {
        waits.push_back(ms);
        return true;
    }

    int mainTexts = 0, aboutTexts = 0, focus = 0, closes = 0, aboutRaised = 0, aboutModal = 0;
    std::vector<std::string> errors, helps, opened;
    std::vector<int> waits;
    bool expanded = false, destination = true, helpChecked = false, hints = false;
    bool aboutShowing = false;
    int outerWidth = 0, hidePause = 0;
    std::string port, clipboard;
};

struct Window {
    explicit Window(const std::string& folder) {
        SetFilesFolder(folder);
        control.SetPortLister([] { return std::vector<std::string>{"ttyUSB7"}; });
    }
    ~Window() {
        control.FormClose();
        SetFilesFolder("");
    }
    PresenterRig rig{ParamForm{}, EndpointSetOptions{0, [] { return std::vector<std::string>{}; }}};
    MemoryParamForm& form = rig.form;
    RecordingShell shell;
    MainWindowControl control{shell, rig.presenter, rig.form, rig.devices, {621, 235, 5}};
};

}  // namespace

TEST(MainWindowControl, SettingsAreReadOnceAppliedAndSavedKeepingTheRestOfTheFile) {
    TempDir dir;
    const std::string ini = dir / "QeltCfg.ini";
    WriteFile(ini,
              "[System]\r\nLanguage=0\r\nReadTimeHelp=0\r\nSetCode=777777\r\n"
              "[Param]\r\nDePort=4321\r\n[Mine]\r\nKeep=yes\r\n");
    {
        Window w(dir.path());
        w.control.FormCreate();
        EXPECT_TRUE(w.shell.errors.empty());
        EXPECT_FALSE(w.shell.helpChecked);
        EXPECT_FALSE(w.shell.hints);
        EXPECT_EQ(w.shell.hidePause, 600000);
        EXPECT_EQ(w.shell.port, "ttyUSB7");
        EXPECT_EQ(w.form.GetForm().DePort, "4321");
        EXPECT_EQ(w.shell.mainTexts, 1);
        // Nothing is read again after start-up: a set code written meanwhile is not used.
        TIniFile(ini).WriteString("System", "SetCode", "111111");
        EXPECT_EQ(w.control.SetCode(), "777777");
        EXPECT_EQ(w.control.CurrentSettings().SetCode, "777777");

        // The language at once on a switch, nothing else.
        w.shell.helpChecked = true;
        w.control.RunFromUser(Command::SwitchLanguage, ErrorPolicy::Swallow);
        EXPECT_EQ(w.shell.aboutTexts, 1);
        EXPECT_EQ(TIniFile(ini).ReadString("System", "Language", ""), "1");
        EXPECT_EQ(TIniFile(ini).ReadString("System", "ReadTimeHelp", ""), "0");
        w.control.FormClose();
    }
    // The rest at close; keys that are not the window's stay as they were.
    TIniFile file(ini);
    EXPECT_EQ(file.ReadString("System", "ReadTimeHelp", ""), "1");
    EXPECT_EQ(file.ReadString("Param", "RFC2217", ""), "1");
    EXPECT_EQ(file.ReadString("Mine", "Keep", ""), "yes");
    EXPECT_EQ(file.ReadString("System", "SetCode", ""), "111111");
}

TEST(MainWindowControl, ButtonErrorsInABoxMenuErrorsSwallowed) {
    TempDir dir;
    // A settings file that is a folder: reading reports it, every save fails.
    ASSERT_TRUE(std::filesystem::create_directory(dir / "QeltCfg.ini"));
    Window w(dir.path());
    w.control.FormCreate();
    ASSERT_EQ(w.shell.errors.size(), 1U);  // the unreadable file, said once
    w.control.RunFromUser(Command::SaveSettings, ErrorPolicy::Swallow);
    EXPECT_EQ(w.shell.errors.size(), 1U);
    w.control.RunFromUser(Command::SaveSettings, ErrorPolicy::Box);
    ASSERT_EQ(w.shell.errors.size(), 2U);
    EXPECT_NE(w.shell.errors.back().find("QeltCfg.ini"), std::string::npos);
    // The failed command ended early: the log did not get the focus.
    EXPECT_EQ(w.shell.focus, 0);
    EXPECT_THROW(w.control.Run(Command::SaveSettings), std::exception);
}

// What a click or a menu choice runs: a button's errors in a box, a menu item's swallowed
// unless the description says it reports them (the device list's popup), a "(?)" label's help
// text in a box.
TEST(MainWindowControl, UserActionsTakeTheDescriptionsErrorPolicy) {
    for (const MenuRow& row : MainMenus()) {
        if (row.kind != MenuKind::Item || !row.command) continue;
        const bool popup = std::string_view(row.parent) == "pm_NetDev";
        EXPECT_EQ(MenuErrorPolicy(row), popup ? ErrorPolicy::Box : ErrorPolicy::Swallow)
            << row.name;
    }
    TempDir dir;
    // A settings file that is a folder: every save fails.
    ASSERT_TRUE(std::filesystem::create_directory(dir / "QeltCfg.ini"));
    Window w(dir.path());
    w.control.FormCreate();
    ASSERT_EQ(w.shell.errors.size(), 1U);
    for (const MenuRow& row : MainMenus())
        if (row.name != nullptr && std::string_view(row.name) == "N43")
            MenuItemChosen(w.control, row);
    EXPECT_EQ(w.shell.errors.size(), 1U) << "the menu's save swallows its error";
    ControlClicked(w.control, *FindControl("btn_Ini"));
    EXPECT_EQ(w.shell.errors.size(), 2U) << "the button's save says it";
    ControlClicked(w.control, *FindControl("lbl_Param"));
    ASSERT_EQ(w.shell.helps.size(), 1U);
    EXPECT_EQ(w.shell.helps[0], Texts(LanguageTable())("lang_Hint_Param"));
}

// Files as an editor saves them: a UTF-8 language file with a byte-order mark and a UTF-16
// settings file are read, what cannot be read is said in a box at start, the settings go back
// in UTF-16, and a set code that is not one stops every network set with a box (menu or not).
TEST(MainWindowControl, FilesAsAnEditorSavedThemAndASetCodeThatIsNone) {
    TempDir dir;
    WriteFile(dir / "QeltLang.txt",
              "\xEF\xBB\xBF;\r\nlang_Menu_File|甲|File!\r\nlang_Menu_Quit|\xFF|Q\r\n");
    const std::string ini = std::string(ByteOrderMark(TextEncoding::Utf16Le)) +
                            EncodeText(
                                "[System]\r\nLanguage=0\r\nSetCode=12345\r\n"
                                "[Param]\r\nDePort=4321\r\n",
                                TextEncoding::Utf16Le);
    WriteFile(dir / "QeltCfg.ini", ini);
    {
        Window w(dir.path());
        w.control.FormCreate();
        ASSERT_EQ(w.shell.errors.size(), 2U);
        EXPECT_EQ(w.shell.errors[0], dir / "QeltLang.txt" +
                                         ": line 3 is not UTF-8 text; the built-in texts are "
                                         "used in place of it");
        EXPECT_EQ(w.shell.errors[1], dir / "QeltCfg.ini" +
                                         ": [System] SetCode is not a set code (six printable "
                                         "ASCII characters, no blanks): \"12345\"");
        EXPECT_EQ(LangText("lang_Menu_File"), "File!");
        EXPECT_EQ(w.form.GetForm().DePort, "4321");
        EXPECT_EQ(w.control.SetCode(), "");
        for (Command c : {Command::NetSet, Command::NetDefault}) {
            for (ErrorPolicy p : {ErrorPolicy::Box, ErrorPolicy::Swallow}) {
                const std::size_t before = w.shell.errors.size();
                w.control.RunFromUser(c, p);
                ASSERT_EQ(w.shell.errors.size(), before + 1);
                EXPECT_EQ(w.shell.errors.back(), w.shell.errors[1] + "\nNothing was sent.");
            }
        }
        // Nothing reached the form either (the factory defaults of the reset).
        EXPECT_EQ(w.form.GetForm().DePort, "4321");
        w.form.SetForm([&] {
            ParamForm f = w.form.GetForm();
            f.DePort = "9";
            return f;
        }());
    }
    const std::string saved = ReadFile(dir / "QeltCfg.ini");
    EXPECT_EQ(DetectEncoding(saved), TextEncoding::Utf16Le);
    IniDocument doc = IniDocument::Parse(saved);
    EXPECT_EQ(doc.ReadString("Param", "DePort", ""), "9");
    EXPECT_EQ(doc.ReadString("System", "SetCode", ""), "12345");
}

TEST(MainWindowControl, FocusRuleExpandGeometryAboutAndClipboard) {
    TempDir dir;
    Window w(dir.path());
    w.control.FormCreate();

    // The buttons' commands give the log the focus; a read without a selected row does not.
    w.control.Run(Command::NetRead);
    EXPECT_EQ(w.shell.focus, 0);
    w.control.Run(Command::NetScan);
    EXPECT_EQ(w.shell.focus, 1);
    w.control.Run(Command::LoadDefaults);
    EXPECT_EQ(w.shell.focus, 1);

    // The expand switch: 626 pixels collapsed, 866 expanded.
    EXPECT_EQ(OuterWidth({621, 235, 5}, false), 626);
    EXPECT_EQ(OuterWidth({621, 235, 5}, true), 866);
    w.control.Run(Command::More);
    EXPECT_TRUE(w.shell.expanded);
    EXPECT_EQ(w.shell.outerWidth, 866);
    EXPECT_EQ(w.shell.focus, 2);

    // About: shown modally, or brought to the front when it is showing.
    w.control.Run(Command::About);
    w.shell.aboutShowing = true;
    w.control.Run(Command::About);
    EXPECT_EQ(w.shell.aboutModal, 1);
    EXPECT_EQ(w.shell.aboutRaised, 1);

    // Work modes: only the client modes use the destination.
    w.control.WorkModeChosen(3);
    EXPECT_FALSE(w.shell.destination);
    w.control.WorkModeChosen(0);
    EXPECT_TRUE(w.shell.destination);

    // Copies: nothing without rows; the data stream as it is.
    w.shell.clipboard = "unchanged";
    w.control.Run(Command::CopyAllMacs);
    EXPECT_EQ(w.shell.clipboard, "unchanged");
    w.control.Run(Command::CopyHex);
    EXPECT_EQ(w.shell.clipboard, "AA BB ");

    // Help: the menu's check mark (already inverted) decides; the time is ten minutes.
    w.shell.helpChecked = false;
    w.control.Run(Command::RealTimeHelp);
    EXPECT_FALSE(w.shell.hints);
    w.control.Run(Command::Quit);
    EXPECT_EQ(w.shell.closes, 1);
}

// The start reads the language file, the settings file and the port list on a worker thread
// while the toolkit loads; the window must come out as if the creation steps had read them in
// place, failures said in the same order.
TEST(MainWindowControl, InputsReadOnAWorkerMakeTheSameWindow) {
    struct Row {
        const char* name;
        const char* folder;  // inside the test's folder
        bool settingsFileIsAFolder;
        bool listerFails;
    } rows[] = {
        {"a folder of the program's own", "", false, false},
        {"a language file that cannot be written", "gone", false, false},
        {"a settings file that is a folder", "", true, false},
        {"a port list that fails", "", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        struct Outcome {
            std::vector<std::string> errors;
            std::string port, dePort;
            int mainTexts = 0;
            bool tableCreated = false, settingsLoaded = false;
        };
        auto make = [&r](bool onAWorker) {
            TempDir dir;
            if (r.settingsFileIsAFolder)
                std::filesystem::create_directory(dir / "QeltCfg.ini");
            else
                WriteFile(dir / "QeltCfg.ini", "[Param]\r\nDePort=4321\r\n");
            Window w(std::string(r.folder).empty() ? dir.path() : dir / r.folder);
            PortLister lister = [fails = r.listerFails]() -> std::vector<std::string> {
                if (fails) throw Error(ErrorKind::OsFailure, "no port list");
                return {"ttyUSB7"};
            };
            w.control.SetPortLister(lister);
            if (onAWorker) {
                auto inputs = std::async(std::launch::async, ReadStartInputs, lister);
                w.control.FormCreate(inputs.get());
            } else {
                w.control.FormCreate();
            }
            Outcome o{w.shell.errors,
                      w.shell.port,
                      w.form.GetForm().DePort,
                      w.shell.mainTexts,
                      w.control.LanguageTableCreated(),
                      w.control.SettingsLoaded()};
            for (std::string& e : o.errors) {
                // The folder's name differs from one make to the next.
                if (const auto at = e.find(dir.path()); at != std::string::npos)
                    e.replace(at, dir.path().size(), "<dir>");
            }
            return o;
        };
        const Outcome inPlace = make(false);
        const Outcome worker = make(true);
        EXPECT_EQ(worker.errors, inPlace.errors);
        EXPECT_EQ(worker.port, inPlace.port);
        EXPECT_EQ(worker.dePort, inPlace.dePort);
        EXPECT_EQ(worker.mainTexts, inPlace.mainTexts);
        EXPECT_EQ(worker.tableCreated, inPlace.tableCreated);
        EXPECT_EQ(worker.settingsLoaded, inPlace.settingsLoaded);
        // Each row fails where it says.
        EXPECT_EQ(inPlace.errors.size(),
                  std::string(r.name) == "a folder of the program's own" ? 0U : 1U);
        EXPECT_EQ(inPlace.settingsLoaded, !r.listerFails);
    }
}

// A serial command that sends nothing has no reply to wait for: no wait, no reply timer, no
// timeout line later (the port list here holds no port, so the open fails too).
TEST(MainWindowControl, SerialCommandThatSendsNothingNeitherWaitsNorTimesOut) {
    struct Row {
        const char* name;
        Command command;
        const char* moduleIp;
        std::vector<const char*> log;
    } rows[] = {
        {"Setup via COM, a Module IP that does not encode",
         Command::ComSet,
         "10.210.30.300",
         {"lang_Ts_Doing", "lang_ComIsNo", "lang_Ts_ParamDealFailure"}},
        {"Read via COM, no port",
         Command::ComRead,
         nullptr,
         {"lang_Ts_Doing", "lang_ComIsNo", "lang_Ts_ComSendFailure"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        Window w(dir.path());
        w.control.FormCreate();
        if (r.moduleIp != nullptr) w.form.Form.ModuleIP = r.moduleIp;
        w.control.RunFromUser(r.command, ErrorPolicy::Box);
        EXPECT_TRUE(w.shell.waits.empty());
        EXPECT_FALSE(w.rig.timer.IsEnabled());
        EXPECT_FALSE(w.rig.presenter.ComOpened());
        w.rig.loop.RunFor(kComWaitMs);
        EXPECT_EQ(w.rig.timeouts, 0);
        std::vector<std::string> log;
        for (const char* key : r.log) log.push_back(LangText(key));
        EXPECT_EQ(w.rig.views.LogLines(), log);
        EXPECT_TRUE(w.shell.errors.empty());
    }
}
