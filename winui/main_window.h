// Tfrm_Main on the Win32 API: the controls, menus and texts come from the window's description
// (window/description.h), each kind of table made by one loop; the presenter works on the
// controls through small adapters (winui/view_adapters.*); what the window decides (creation and
// closing, settings, commands and their policy, expand geometry) is MainWindowControl's
// (window/main_control.h), for which this window is the shell. Every control is a child of the
// main window with the identifier winui/control_ids.h gives it; a control inside a group is
// placed at the group's position plus its own, and shown or hidden with its group.
#pragma once

#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "present/main_presenter.h"
#include "present/views.h"
#include "settings/settings.h"
#include "window/description.h"
#include "window/expand_place.h"
#include "window/main_control.h"
#include "winui/view_adapters.h"
#include "winui/win_dispatcher.h"

namespace brenik::winui {

class TWinAbout;

// The fonts of a window at its screen density.
struct WindowFonts {
    HFONT main = nullptr, bold = nullptr, hint = nullptr;
    // The font of a control of the description.
    HFONT Of(const ControlRow& row) const { return row.extra.bold ? bold : main; }
    ~WindowFonts();
};

// The density of `window`'s screen (GetDpiForWindow where the system has it, else the screen's
// LOGPIXELSX).
int WindowDpi(HWND window);
// A font of the description at `dpi`; the main window's asks for SimSun by face name with the
// GB2312 character set.
HFONT MakeFont(const FontSpec& spec, int dpi, bool bold = false, bool underline = false);
// The width and height of `text` in `font`.
SIZE TextSize(HWND window, HFONT font, const std::wstring& text);

class TWinMainWindow : public IMainWindowShell, public IParamForm {
  public:
    TWinMainWindow();
    ~TWinMainWindow() override;
    TWinMainWindow(const TWinMainWindow&) = delete;
    TWinMainWindow& operator=(const TWinMainWindow&) = delete;

    // Creates the window (hidden), its controls and menus, at the collapsed width, centred.
    // `made` is told the window's handle as soon as the window exists, before its controls.
    // A control that cannot be made raises std::runtime_error naming it.
    bool Create(HINSTANCE instance, const std::function<void(HWND)>& made = {});
    HWND Handle() const { return hwnd_; }

    void FormCreate() { control_->FormCreate(); }
    // One line added to the operation log.
    void LogLine(const std::string& text) { textViews_->LogAdd(text); }
    void SetAbout(TWinAbout* about) { about_ = about; }
    bool Closed() const { return control_->Closed(); }

    // The termination request's event (-1: none); waited on by every loop of the window.
    void SetWakeHandle(long long handle);
    // Runs the window's messages while `going()` says so, for at most `timeoutMs` (INFINITE: no
    // limit); a quit request is handled on the way. False when the window went away or the loop
    // was asked to end.
    bool RunWhile(const std::function<bool()>& going, DWORD timeoutMs);
    // Runs the message loop until the window is destroyed.
    int RunMessageLoop(bool exitWhenShown);
    // One message of any loop of the window: the keyboard navigation between the controls.
    bool PreTranslate(MSG& msg);
    // Closes message boxes and the About window and then the main window, the normal way.
    void HandleQuitRequest();
    // The event was signalled: a quit was asked for.
    bool WakeSignalled() const;

    // IParamForm
    ParamForm GetForm() const override;
    void SetForm(const ParamForm& form) override;
    void SetFormText(std::string ParamForm::*member, const std::string& text) override;

    // IMainWindowShell
    void ApplyMainTexts() override;
    void ApplyAboutTexts() override;
    void ShowMessageBox(const std::string& text, bool isError) override;
    void ShowExpanded(bool expanded, int outerWidth) override;
    void SetDestinationEnabled(bool enabled) override;
    bool RealTimeHelpChecked() const override;
    void SetRealTimeHelpChecked(bool on) override;
    void SetHints(bool shown, int hidePauseMs) override;
    void SetFirstPortEntry(const std::string& name) override;
    std::string PortText() const override;
    void FocusLog() override;
    void CloseWindow() override;
    bool AboutShowing() const override;
    void RaiseAbout() override;
    void ShowAboutModal() override;
    void OpenWebAddress(const std::string& address) override;
    void SetClipboard(const std::string& text) override;
    std::string HexViewText() const override;
    bool WaitMs(int ms) override;

    // The control of a description row, by name; null when there is none.
    HWND Control(const char* name) const;
    // The application title: the caption of message boxes.
    const std::wstring& AppTitle() const { return appTitle_; }
    // Shows a modal message box the termination request can close.
    void ModalBox(const std::wstring& text, UINT flags, HWND owner);
    // Opens a web address with the shell's "open" verb when the window layer's rule takes it.
    static bool OpenAddress(const std::string& text, bool allowMailto);
    // A foreign modal loop (message box, popup menu) runs: the quit request is polled meanwhile.
    void BeginForeignModal();
    void EndForeignModal();

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void BuildMenus();
    void BuildControls();
    // placed_ from the description at dpi_.
    void ComputePlaces();
    void ChangeDpi(int dpi, const RECT* suggested);
    void MakeTooltip();
    HWND NewControl(const ControlRow& row, const Rect& absolute, bool visible);
    void SetCaption(int rowIndex, const std::wstring& text);
    void PlaceFrameLabels();
    // Balloon hints: the control (row) whose hint the pointer is over, shown after the wake-up
    // delay and hidden after the hide pause, by a press or a key, or when the pointer leaves.
    int HintOwner(HWND window) const;
    void TrackHint(const MSG& msg);
    void ShowPendingHint();
    void HideHint();
    void OnCommand(int id, int code, HWND from);
    LRESULT OnNotify(NMHDR* header);
    LRESULT DrawDeviceRow(NMLVCUSTOMDRAW* draw);
    void ShowPopup(LPARAM at);
    void OnClose();
    int GroupOf(int rowIndex) const;

    HWND hwnd_ = nullptr;
    HINSTANCE instance_ = nullptr;
    int dpi_ = 96;
    WindowFonts fonts_;
    std::vector<HWND> controls_;  // by row of MainControls()
    std::vector<Rect> placed_;    // each control's rectangle in the client area, scaled
    HMENU menuBar_ = nullptr, popup_ = nullptr;
    struct MenuPlace {
        HMENU menu = nullptr;
        int position = -1;  // -1: not in a menu (hidden)
    };
    std::vector<MenuPlace> menuPlaces_;  // by row of MainMenus()
    HWND tooltip_ = nullptr;
    bool hintsShown_ = true;
    bool hintVisible_ = false;
    int hintTarget_ = -1;
    int hidePauseMs_ = kHintHidePauseMs;
    std::vector<std::wstring> hintTexts_;  // by row of MainControls()
    std::wstring appTitle_ = L"Brenik-Tavrix-Setup";
    HANDLE wake_ = nullptr;
    int foreignModal_ = 0;
    bool quitting_ = false;
    bool destroyed_ = false;
    bool shownReported_ = false;
    bool exitWhenShown_ = false;
    // The expand state the window shows, and where expanding moved it.
    bool shownExpanded_ = false;
    ExpandPlacement placement_;

    TWinDispatcher dispatcher_;
    std::unique_ptr<TTextViews> textViews_;
    std::unique_ptr<TDeviceListView> devices_;
    std::unique_ptr<TPortListView> ports_;
    std::unique_ptr<TReplyTimer> replyTimer_;
    std::unique_ptr<TComm> cm1_;
    std::unique_ptr<MainPresenter> presenter_;
    std::unique_ptr<MainWindowControl> control_;
    TWinAbout* about_ = nullptr;
};

}  // namespace brenik::winui
