// Tfrm_Main on the Win32 API: the program's working window. Its controls, menus and texts come
// from the window's description (winui/main_layout.*); the presenter works on them through
// small adapters (winui/view_adapters.*, winui/bounded_text_view.*, winui/param_widgets.*);
// what the window decides (creation and closing, settings, commands and their policy, expand
// geometry) is MainWindowControl's (window/main_control.h), for which this window is the
// shell. The window itself only wires these together.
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
#include "window/expand_place.h"
#include "window/main_control.h"
#include "winui/bounded_text_view.h"
#include "winui/gui_dispatcher.h"
#include "winui/hint_balloon.h"
#include "winui/main_layout.h"
#include "winui/param_widgets.h"
#include "winui/view_adapters.h"
#include "winui/window_base.h"

namespace brenik::winui {

class Tfrm_About;

class Tfrm_Main : public TWindowBase, public IMainWindowShell, public IParamForm {
  public:
    Tfrm_Main();
    ~Tfrm_Main() override;

    // Creates the window (hidden), its controls and menus, at the collapsed width, centred.
    // `made` is told the window's handle as soon as the window exists, before its controls.
    // A control that cannot be made raises std::runtime_error naming it.
    bool Create(HINSTANCE instance, const std::function<void(HWND)>& made = {});

    void FormCreate() { control_->FormCreate(); }
    // One line added to the operation log.
    void LogLine(const std::string& text) { textViews_->LogAdd(text); }
    void SetAbout(Tfrm_About* about) { about_ = about; }
    bool Closed() const { return control_->Closed(); }

    // The termination request's event (-1: none); waited on by every loop of the window.
    void SetWakeHandle(long long handle);
    // Runs the window's messages while `going()` says so, for at most `timeoutMs` (INFINITE: no
    // limit); a quit request is handled on the way (winui/wait_ms.h). False when the window
    // went away or the loop was asked to end.
    bool RunWhile(const std::function<bool()>& going, DWORD timeoutMs);
    // Runs the message loop until the window is destroyed.
    int RunMessageLoop(bool exitWhenShown);
    // One message of any loop of the window: the hints and the keyboard navigation between
    // the controls.
    bool PreTranslate(MSG& msg);
    // Closes message boxes and the About window and then the main window, the normal way.
    void HandleQuitRequest();
    // The event was signalled: a quit was asked for.
    bool WakeSignalled() const;

    // IParamForm
    ParamForm GetForm() const override { return paramWidgets_->Get(); }
    void SetForm(const ParamForm& form) override { paramWidgets_->Set(form); }
    void SetFormText(std::string ParamForm::*member, const std::string& text) override {
        paramWidgets_->SetText(member, text);
    }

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

  private:
    // Shows a modal message box the termination request can close (the application title as
    // its caption).
    void ModalBox(const std::wstring& text, UINT flags, HWND owner);
    // A foreign modal loop (message box, popup menu) runs: the quit request is polled meanwhile.
    void BeginForeignModal();
    void EndForeignModal();
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ChangeDpi(int dpi, const RECT* suggested);
    void OnCommand(int id, int code);
    LRESULT OnNotify(NMHDR* header);
    void ShowPopup(LPARAM at);
    void OnClose();

    HINSTANCE instance_ = nullptr;
    TMainLayout layout_;
    // The controls the window works with, found once.
    HWND btn_More = nullptr, mmo_Log = nullptr, lv_NetDev = nullptr;
    int workModeRow_ = -1;
    std::unique_ptr<THintBalloons> hints_;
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

    TGuiDispatcher dispatcher_;
    std::unique_ptr<TTextViews> textViews_;
    std::unique_ptr<TDeviceListView> devices_;
    std::unique_ptr<TPortListView> ports_;
    std::unique_ptr<TReplyTimer> replyTimer_;
    std::unique_ptr<TParamWidgets> paramWidgets_;
    std::unique_ptr<TComm> cm1_;
    std::unique_ptr<MainPresenter> presenter_;
    std::unique_ptr<MainWindowControl> control_;
    Tfrm_About* about_ = nullptr;
};

}  // namespace brenik::winui
