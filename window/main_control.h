// What the main window decides, for every toolkit: the creation and closing steps with the
// settings read once into a value, applied and saved; the commands with their error policy and
// focus rule; the expand switch's geometry; the About window's show rule; hint timing; the wait
// of a serial command. A toolkit window implements IMainWindowShell (what it does when asked)
// and turns its events into the calls below; it decides nothing itself.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.h"
#include "present/main_presenter.h"
#include "present/views.h"
#include "settings/settings.h"
#include "window/commands.h"
#include "window/expand_place.h"

namespace brenik {

// What the toolkit window does when the window layer asks. Texts are UTF-8.
class IMainWindowShell {
  public:
    virtual ~IMainWindowShell() = default;
    // The texts of the current language on the main window (captions, menus, hints, columns,
    // the log's help lines, the expand caption), and on the About window.
    virtual void ApplyMainTexts() = 0;
    virtual void ApplyAboutTexts() = 0;
    // A message box: an error report or a help text.
    virtual void ShowMessageBox(const std::string& text, bool isError) = 0;
    // The expand switch's state on the window: the button's caption, the groups shown only
    // while expanded, and the window's outer width.
    virtual void ShowExpanded(bool expanded, int outerWidth) = 0;
    // The destination fields and their labels.
    virtual void SetDestinationEnabled(bool enabled) = 0;
    virtual bool RealTimeHelpChecked() const = 0;
    virtual void SetRealTimeHelpChecked(bool on) = 0;
    virtual void SetHints(bool shown, int hidePauseMs) = 0;
    // The port list's first entry (replaced, or added to an empty list) is selected; the other
    // entries stay. The text the port list shows.
    virtual void SetFirstPortEntry(const std::string& name) = 0;
    virtual std::string PortText() const = 0;
    virtual void FocusLog() = 0;
    virtual void CloseWindow() = 0;
    virtual bool AboutShowing() const = 0;
    virtual void RaiseAbout() = 0;
    virtual void ShowAboutModal() = 0;
    // Opens a web address taken from the language table (a toolkit opens only web addresses).
    virtual void OpenWebAddress(const std::string& address) = 0;
    virtual void SetClipboard(const std::string& text) = 0;
    virtual std::string HexViewText() const = 0;
    // Waits `ms` with events flowing; false when the window went away meanwhile (then nothing
    // of the window may be used any more).
    virtual bool WaitMs(int ms) = 0;
};

// The machine's serial port names, in list order.
using PortLister = std::function<std::vector<std::string>()>;

// What the creation steps read from the disk and the machine before they touch the window: the
// language table (built, not installed) and the settings file, in the files folder, and the
// port list. Reading them touches nothing of the window and no program-wide state, so a toolkit
// may read them on a worker thread while it loads itself; a failure waits in the value and is
// reported by the creation step it belongs to, in that step's order.
struct StartInputs {
    BuiltLanguageTable language;
    std::unique_ptr<TIniFile> settingsFile;
    std::vector<std::string> ports;
    std::exception_ptr settingsFailure;  // the settings file or the port list
};
// Reads them; never throws. Only for this copy of the program: after the single-copy guard
// let it run and its stale temporaries are gone.
StartInputs ReadStartInputs(const PortLister& lister);

// The text of an error shown by the window's error report.
std::string ErrorReportText(const std::exception& e);

class MainWindowControl {
  public:
    // Everything passed must outlive this object.
    MainWindowControl(IMainWindowShell& shell, MainPresenter& presenter, IParamForm& form,
                      const IDeviceList& devices, ExpandGeometry geometry);

    void SetPortLister(PortLister lister) { portLister_ = std::move(lister); }

    // The creation steps, in order: device records, language table, settings (read once into
    // a value and applied), UDP search object. A step that fails is reported; the steps after
    // it are skipped (a language file that cannot be written is reported and start-up goes on).
    void FormCreate();
    // The same with the inputs read beforehand (ReadStartInputs).
    void FormCreate(StartInputs inputs);
    // The closing steps, once: UDP search object, settings saved from the window and released,
    // language table.
    void FormClose();

    // Runs a command; an error it raises reaches the caller.
    void Run(Command command);
    // Runs a command of the user: an error is shown in an error box or swallowed.
    void RunFromUser(Command command, ErrorPolicy policy);
    // A "(?)" label: the help text of `key` in a message box.
    void ShowHelp(std::string_view key);
    // A work mode chosen by the user (not one set by the program).
    void WorkModeChosen(int index);
    void ToggleExpand();
    bool Expanded() const { return expanded_; }
    int OuterWidthNow() const { return OuterWidth(geometry_, expanded_); }

    // A settings value on the window: language, help switch and hints, port list, form, then
    // the texts of that language.
    void ApplySettings(const Settings& settings);
    // The window's settings as they are now (the set code as read at start-up).
    Settings CurrentSettings() const;
    // The set code of network set frames: read once at start-up, never again.
    const std::string& SetCode() const { return setCode_; }
    // The settings file between the settings load and the close; null outside.
    const TIniFile* SettingsFile() const { return settingsFile_.get(); }

    void ReportError(const std::exception& e);
    void ReportError(const std::string& text) { shell_.ShowMessageBox(text, true); }

    bool LanguageTableCreated() const { return languageTableCreated_; }
    bool SettingsLoaded() const { return settingsLoaded_; }
    bool Closed() const { return closed_; }

  private:
    void SwitchLanguage();
    void ShowAbout();
    // The serial read or set with its wait; false when the window went away meanwhile.
    bool RunComCommand(bool read);
    // False, after saying why in a box, when the settings file gave no usable set code.
    bool SetCodeUsable();

    IMainWindowShell& shell_;
    MainPresenter& presenter_;
    IParamForm& form_;
    const IDeviceList& devices_;
    ExpandGeometry geometry_;
    PortLister portLister_;
    std::unique_ptr<TIniFile> settingsFile_;
    std::string setCode_;
    std::string setCodeProblem_;  // why the settings file gives no set code; network sets stop
    bool expanded_ = false;
    bool languageTableCreated_ = false;
    bool settingsLoaded_ = false;
    bool closed_ = false;
};

}  // namespace brenik
