#include "window/main_control.h"

#include "core/error.h"
#include "lang/lang.h"
#include "protocol/params.h"
#include "window/window_rules.h"

namespace brenik {

std::string ErrorReportText(const std::exception& e) {
    // A language file error carries the system's text only: say which file, in the words the
    // settings file's errors use.
    if (const auto* file = dynamic_cast<const LangFileError*>(&e))
        return file->Subject() + ": " + FileReadErrorText(file->Cause());
    return e.what();
}

MainWindowControl::MainWindowControl(IMainWindowShell& shell, MainPresenter& presenter,
                                     IParamForm& form, const IDeviceList& devices,
                                     ExpandGeometry geometry)
    : shell_(shell),
      presenter_(presenter),
      form_(form),
      devices_(devices),
      geometry_(geometry),
      setCode_(kDefaultSetCode) {}

void MainWindowControl::ReportError(const std::exception& e) {
    shell_.ShowMessageBox(ErrorReportText(e), true);
}

// ---------------------------------------------------------------------------------------------
// Creation and closing

StartInputs ReadStartInputs(const PortLister& lister) {
    StartInputs in;
    in.language = BuildLanguageTable();
    try {
        in.settingsFile = std::make_unique<TIniFile>(SettingsFilePath());
        if (lister) in.ports = lister();
    } catch (const std::exception&) {
        in.settingsFailure = std::current_exception();
    }
    return in;
}

void MainWindowControl::FormCreate() {
    FormCreate(ReadStartInputs(portLister_));
}

void MainWindowControl::FormCreate(StartInputs inputs) {
    bool textsApplied = false;
    try {
        // 1. The device records, empty (a new presenter has no network session yet).
        presenter_.CloseNetSession();
        // 2. The language table: built-in texts, then the language file (written when absent).
        // The table is installed with its built-in layer even when the file failed. The
        // failure is said and start-up goes on: without the settings the form would stay empty
        // and the user's values would not be saved at the end.
        if (inputs.language.table) InstallLanguageTable(std::move(inputs.language.table));
        languageTableCreated_ = LanguageTable() != nullptr;
        presenter_.SetTexts(LanguageTable());
        if (inputs.language.error) {
            try {
                std::rethrow_exception(inputs.language.error);
            } catch (const std::exception& e) {
                ReportError(e);
            }
        }
        if (!inputs.language.problem.empty()) ReportError(inputs.language.problem);
        // 3. The settings, read once into a value: language, help switch, port, parameters,
        // set code; then the texts.
        if (inputs.settingsFailure) std::rethrow_exception(inputs.settingsFailure);
        settingsFile_ = std::move(inputs.settingsFile);
        // A settings file that cannot be read (a device, a FIFO, far too large) is said, and
        // the defaults are used; so are lines that are no text and a set code that is none.
        if (std::string problem = SettingsReadProblem(*settingsFile_); !problem.empty())
            ReportError(problem);
        const Settings loaded =
            ReadSettings(*settingsFile_, {SystemIsChinese(), DefaultPortEntry(inputs.ports)});
        setCode_ = loaded.SetCode;
        setCodeProblem_ = loaded.SetCodeProblem;
        ApplySettings(loaded);
        settingsLoaded_ = true;
        textsApplied = true;
        // 4. The UDP search object: one endpoint per local address.
        presenter_.OpenNetSession();
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // A failed step leaves the later objects uncreated; the window still shows its captions,
    // from the built-in texts in the system's language.
    if (!textsApplied && LanguageTable() != nullptr) {
        LanguageTable()->IsChinese = SystemIsChinese();
        shell_.ApplyMainTexts();
    }
}

void MainWindowControl::FormClose() {
    if (closed_) return;
    closed_ = true;
    // 1. The UDP search object (its endpoints' threads end here).
    presenter_.CloseNetSession();
    // 2-3. Save and release the settings, when they were loaded.
    if (settingsLoaded_) {
        settingsLoaded_ = false;
        try {
            if (settingsFile_) WriteSettings(*settingsFile_, CurrentSettings());
        } catch (const std::exception& e) {
            ReportError(e);
        }
        settingsFile_.reset();
    }
    // 4. The language table.
    if (languageTableCreated_) {
        languageTableCreated_ = false;
        presenter_.SetTexts(nullptr);
        ReleaseLanguageTable();
    }
}

// ---------------------------------------------------------------------------------------------
// Settings

void MainWindowControl::ApplySettings(const Settings& s) {
    if (TLangList* table = LanguageTable()) table->IsChinese = s.Chinese;
    shell_.SetRealTimeHelpChecked(s.RealTimeHelp);
    shell_.SetHints(s.RealTimeHelp, kHintHidePauseMs);
    shell_.SetFirstPortEntry(s.LocalCom);
    form_.SetForm(s.Form);
    shell_.ApplyMainTexts();
}

Settings MainWindowControl::CurrentSettings() const {
    Settings s;
    const TLangList* table = LanguageTable();
    s.Chinese = table != nullptr && table->IsChinese;
    s.RealTimeHelp = shell_.RealTimeHelpChecked();
    s.LocalCom = shell_.PortText();
    s.Form = form_.GetForm();
    s.SetCode = setCode_;
    s.SetCodeProblem = setCodeProblem_;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Commands

void MainWindowControl::Run(Command command) {
    switch (command) {
        case Command::NetScan:
            presenter_.NetScanCommand();
            break;
        case Command::NetSet:
            if (SetCodeUsable()) presenter_.NetSetCommand(setCode_);
            break;
        case Command::NetRead:
            if (!presenter_.NetReadCommand()) return;  // no row: the log gets no focus
            break;
        case Command::NetDefault:
            if (SetCodeUsable()) presenter_.NetDefaultCommand(setCode_);
            break;
        case Command::ComRead:
        case Command::ComSet:
            if (!RunComCommand(command == Command::ComRead)) return;  // the window went away
            break;
        case Command::OpenCom:
            presenter_.OpenComCommand();
            break;
        case Command::CloseCom:
            presenter_.CloseComCommand();
            break;
        case Command::More:
            ToggleExpand();
            break;
        case Command::SaveSettings:
            if (settingsFile_) WriteSettings(*settingsFile_, CurrentSettings());
            break;
        case Command::LoadDefaults:
            form_.SetForm(LoadDefaultParams());
            break;
        case Command::Quit:
            shell_.CloseWindow();
            return;  // the window may be gone
        case Command::RefreshLocalIps:
            // A search object that could not be created at start-up (port taken) is created
            // now, so that the refresh the send-failure text asks for also recovers from that.
            presenter_.RefreshLocalIps();
            break;
        case Command::SwitchLanguage:
            SwitchLanguage();
            break;
        case Command::About:
            ShowAbout();
            break;
        case Command::LastVersion:
            // The download page of the current language.
            shell_.OpenWebAddress(DownloadPage(Texts(LanguageTable())));
            break;
        case Command::RealTimeHelp:
            // The item's check mark has been inverted by the menu already.
            shell_.SetHints(shell_.RealTimeHelpChecked(), kHintHidePauseMs);
            break;
        case Command::CopyMac:
            if (auto mac = SelectedMacText(devices_)) shell_.SetClipboard(*mac);
            break;
        case Command::CopyAllMacs:
            if (auto macs = AllMacsText(devices_)) shell_.SetClipboard(*macs);
            break;
        case Command::CopyHex:
            shell_.SetClipboard(shell_.HexViewText());
            break;
    }
    if (FocusAfterOf(command) == FocusAfter::Log) shell_.FocusLog();
}

void MainWindowControl::RunFromUser(Command command, ErrorPolicy policy) {
    try {
        Run(command);
    } catch (const std::exception& e) {
        if (policy == ErrorPolicy::Box) ReportError(e);
    } catch (...) {
        if (policy == ErrorPolicy::Box) ReportError(std::string("Unknown error"));
    }
}

bool MainWindowControl::SetCodeUsable() {
    if (setCodeProblem_.empty()) return true;
    // Said in a box whichever way the command came: a set the module refuses for its code
    // would otherwise pass unseen.
    ReportError(setCodeProblem_ + "\nNothing was sent.");
    return false;
}

void MainWindowControl::ShowHelp(std::string_view key) {
    shell_.ShowMessageBox(Texts(LanguageTable())(key), false);
}

bool MainWindowControl::RunComCommand(bool read) {
    bool alive = true;
    presenter_.ComCommand(read, [&](int ms) {
        alive = shell_.WaitMs(ms);
        return alive;
    });
    return alive;
}

void MainWindowControl::SwitchLanguage() {
    TLangList* table = LanguageTable();
    if (table == nullptr) return;
    brenik::SwitchLanguage(
        *table,
        [this] {
            shell_.ApplyMainTexts();
            shell_.ApplyAboutTexts();
        },
        [this, table] {
            if (settingsFile_) WriteLanguageSetting(*settingsFile_, table->IsChinese);
        });
}

void MainWindowControl::ShowAbout() {
    if (shell_.AboutShowing())
        shell_.RaiseAbout();
    else
        shell_.ShowAboutModal();
}

void MainWindowControl::WorkModeChosen(int index) {
    shell_.SetDestinationEnabled(WorkModeUsesDestination(index));
}

void MainWindowControl::ToggleExpand() {
    expanded_ = !expanded_;
    shell_.ShowExpanded(expanded_, OuterWidth(geometry_, expanded_));
}

}  // namespace brenik
