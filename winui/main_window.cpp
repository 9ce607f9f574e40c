#include "winui/main_window.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "lang/lang.h"
#include "ops/serial_session.h"
#include "serial/port_list.h"
#include "settings/settings.h"
#include "window/description.h"
#include "window/dpi_scale.h"
#include "window/start_sequence.h"
#include "window/user_actions.h"
#include "window/version.h"
#include "window/window_rules.h"
#include "winui/about_window.h"
#include "winui/clipboard.h"
#include "winui/control_ids.h"
#include "winui/wait_ms.h"
#include "winui/web_address.h"

namespace brenik::winui {

namespace {

// A window timer of the main window besides the reply timer, the dispatcher's and the hints'.
constexpr UINT_PTR kQuitPollTimer = 2;
constexpr UINT kQuitPollMs = 100;
// Without WS_CLIPCHILDREN: the group frames paint only their frame and caption, the window's
// background fills their inside.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kMainExStyle = WS_EX_CONTROLPARENT;

BOOL CALLBACK CloseMessageBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring_view(name) == L"#32770" && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

Tfrm_Main::Tfrm_Main() = default;

Tfrm_Main::~Tfrm_Main() {
    if (control_) control_->FormClose();
    // Threads first: the serial component joins its threads before the dispatcher goes.
    control_.reset();
    presenter_.reset();
    cm1_.reset();
    dispatcher_.Close();
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

bool Tfrm_Main::Create(HINSTANCE instance, const std::function<void(HWND)>& made) {
    instance_ = instance;
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (icon == nullptr) icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    RegisterWindowClass(instance, kMainWindowClass, icon);

    HMENU menuBar = layout_.BuildMenus();
    if (!CreateBase(kMainExStyle, kMainWindowClass, L"Brenik-Tavrix-Setup", kMainStyle, 640, 640,
                    nullptr, menuBar, instance))
        return false;
    if (made) made(hwnd_);
    layout_.BuildControls(hwnd_, instance);
    btn_More = layout_.Named("btn_More");
    mmo_Log = layout_.Named("mmo_Log");
    lv_NetDev = layout_.Named("lv_NetDev");
    workModeRow_ = ControlIndex(kWorkModeBox);
    hints_ = std::make_unique<THintBalloons>(hwnd_, instance, layout_);
    hints_->Texts().assign(layout_.Count(), {});

    textViews_ = std::make_unique<TTextViews>(mmo_Log, layout_.Named("mmo_Hex"));
    devices_ = std::make_unique<TDeviceListView>(lv_NetDev);
    ports_ = std::make_unique<TPortListView>(layout_.Named("cbb_SelectCom"));
    replyTimer_ = std::make_unique<TReplyTimer>(hwnd_, kComReplyTimeoutMs);
    paramWidgets_ = std::make_unique<TParamWidgets>(layout_);
    dispatcher_.SetWindow(hwnd_);
    // Each slice of worker tasks (received datagrams, serial blocks) changes the views without
    // drawing them; its end draws the changes at once.
    dispatcher_.SetSliceHooks(
        [this] {
            textViews_->BeginBatch();
            devices_->BeginBatch();
        },
        [this] {
            devices_->EndBatch();
            textViews_->EndBatch();
            // Drawn now, so that the wake-up of the next slice need not wait behind a paint.
            RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        });
    // The serial component lives with the window; it holds a port open only during a command.
    cm1_ = std::make_unique<TComm>(dispatcher_);
    SerialSession::ConfigurePort(*cm1_);
    presenter_ = std::make_unique<MainPresenter>(
        PresenterViews{*textViews_, *devices_, *this, *replyTimer_, *ports_}, dispatcher_, *cm1_);
    control_ = std::make_unique<MainWindowControl>(*this, *presenter_, *this, *devices_,
                                                   MainExpandGeometry());
    control_->SetPortLister([] { return ListComPorts(); });

    // Every start is collapsed, centred on the screen.
    ShowExpanded(false, control_->OuterWidthNow());
    RECT work{}, window{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(hwnd_, &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - w) / 2,
                 work.top + std::max(0L, (work.bottom - work.top - h) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void Tfrm_Main::ChangeDpi(int dpi, const RECT* suggested) {
    // The window moved to a screen of another density: fonts, places and sizes again.
    if (dpi <= 0 || dpi == layout_.Dpi()) return;
    layout_.ChangeDpi(dpi);
    if (hints_) hints_->ApplyDpi();
    if (suggested != nullptr)
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (control_) ShowExpanded(control_->Expanded(), control_->OuterWidthNow());
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// ---------------------------------------------------------------------------------------------
// Texts

void Tfrm_Main::ApplyMainTexts() {
    const Texts texts(LanguageTable());
    SetWindowTextW(hwnd_, Wide(MainTitle(texts, GetVersionText())).c_str());
    appTitle_ = Wide(ApplicationTitle(texts));
    layout_.ApplyTexts(texts, hints_->Texts());
    SetWindowTextW(btn_More,
                   Wide(texts(ExpandSwitchKey(control_ && control_->Expanded()))).c_str());
    textViews_->SetChinese(texts.Table() != nullptr && texts.Table()->IsChinese);
    ShowLogHelp(*textViews_, texts);
    DrawMenuBar(hwnd_);
    // A shown control draws a new caption at once, at its old size and over what lay beside
    // it (a label that grows afterwards repaints only the strip it gained, a frame label moved
    // off a group's caption leaves the caption half drawn): everything is drawn again, whole.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Tfrm_Main::ApplyAboutTexts() {
    if (about_ != nullptr) about_->ApplyAboutTexts();
}

// ---------------------------------------------------------------------------------------------
// What the window layer asks

void Tfrm_Main::ModalBox(const std::wstring& text, UINT flags, HWND owner) {
    if (quitting_) {
        // Ending on a termination request: said on standard error, no box waits for a user.
        std::fprintf(stderr, "brenik-setup: %s\n", Utf8(text).c_str());
        std::fflush(stderr);
        return;
    }
    BeginForeignModal();
    MessageBoxW(owner, text.c_str(), appTitle_.c_str(), flags);
    EndForeignModal();
}

void Tfrm_Main::ShowMessageBox(const std::string& text, bool isError) {
    ModalBox(Wide(text), MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION), hwnd_);
}

void Tfrm_Main::ShowExpanded(bool expanded, int outerWidth) {
    if (btn_More != nullptr)
        SetWindowTextW(btn_More, Wide(LangText(ExpandSwitchKey(expanded))).c_str());
    // The description's outer width is the client width plus a single border.
    const int dpi = layout_.Dpi();
    const int clientWidth = ScalePixels(outerWidth - kBorderWidth, dpi);
    const int clientHeight = ScalePixels(kClientHeight, dpi);
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, kMainStyle, TRUE, kMainExStyle);
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar on two lines takes from the client area: give it back.
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (client.bottom != clientHeight || client.right != clientWidth) {
        RECT outer{};
        GetWindowRect(hwnd_, &outer);
        SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left + clientWidth - client.right,
                     outer.bottom - outer.top + clientHeight - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The window grows to the right and shrinks from the right: it stays on its monitor's
    // work area, and goes back on collapsing when expanding moved it.
    if (expanded != shownExpanded_) {
        shownExpanded_ = expanded;
        RECT outer{};
        GetWindowRect(hwnd_, &outer);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
            const Span work{monitor.rcWork.left, monitor.rcWork.right};
            const int width = outer.right - outer.left;
            const int left = expanded ? placement_.Expand(outer.left, width, work)
                                      : placement_.Collapse(outer.left, width, work);
            if (left != outer.left)
                SetWindowPos(hwnd_, nullptr, left, outer.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    layout_.ShowExpandedGroups(expanded);
}

void Tfrm_Main::SetDestinationEnabled(bool enabled) {
    for (const char* name : DestinationControls()) EnableWindow(layout_.Named(name), enabled);
}

bool Tfrm_Main::RealTimeHelpChecked() const {
    const UINT state = GetMenuState(layout_.MenuBar(),
                                    static_cast<UINT>(MenuItemId("RealTimeHelp")), MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void Tfrm_Main::SetRealTimeHelpChecked(bool on) {
    CheckMenuItem(layout_.MenuBar(), static_cast<UINT>(MenuItemId("RealTimeHelp")),
                  MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void Tfrm_Main::SetHints(bool shown, int hidePauseMs) {
    hints_->SetShown(shown, hidePauseMs);
}

void Tfrm_Main::SetFirstPortEntry(const std::string& name) {
    brenik::SetFirstPortEntry(*ports_, name);
}

std::string Tfrm_Main::PortText() const {
    return ports_->SelectedText();
}

void Tfrm_Main::FocusLog() {
    if (!destroyed_) SetFocus(mmo_Log);
}

void Tfrm_Main::CloseWindow() {
    if (!destroyed_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

bool Tfrm_Main::AboutShowing() const {
    return about_ != nullptr && about_->Showing();
}

void Tfrm_Main::RaiseAbout() {
    if (about_ != nullptr) about_->Raise();
}

void Tfrm_Main::ShowAboutModal() {
    if (about_ != nullptr)
        about_->ShowModal(
            [this](const std::function<bool()>& going) { RunWhile(going, INFINITE); });
}

void Tfrm_Main::OpenWebAddress(const std::string& address) {
    winui::OpenWebAddress(address, kMainWindowOpensMailto);
}

void Tfrm_Main::SetClipboard(const std::string& text) {
    PutOnClipboard(hwnd_, text);
}

std::string Tfrm_Main::HexViewText() const {
    return textViews_->HexText();
}

// ---------------------------------------------------------------------------------------------
// Loops

void Tfrm_Main::SetWakeHandle(long long handle) {
    wake_ = handle == -1 ? nullptr : reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle));
}

bool Tfrm_Main::WakeSignalled() const {
    return wake_ != nullptr && WaitForSingleObject(wake_, 0) == WAIT_OBJECT_0;
}

void Tfrm_Main::BeginForeignModal() {
    if (foreignModal_++ == 0 && wake_ != nullptr && !destroyed_)
        SetTimer(hwnd_, kQuitPollTimer, kQuitPollMs, nullptr);
}

void Tfrm_Main::EndForeignModal() {
    if (--foreignModal_ == 0 && !destroyed_) KillTimer(hwnd_, kQuitPollTimer);
}

void Tfrm_Main::HandleQuitRequest() {
    DrainTerminationWake();
    if (!QuitRequested() || destroyed_) return;
    quitting_ = true;
    // Message boxes on screen end first (a box's loop returns), then the About window's and
    // the popup menu's; the main window closes the normal way, which saves.
    EnumThreadWindows(GetCurrentThreadId(), CloseMessageBox, 0);
    EndMenu();
    if (about_ != nullptr) about_->Hide();
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

bool Tfrm_Main::PreTranslate(MSG& msg) {
    if (!destroyed_ && hints_) hints_->Track(msg);
    if (about_ != nullptr && about_->Showing() && IsDialogMessageW(about_->Handle(), &msg))
        return true;
    return !destroyed_ && IsDialogMessageW(hwnd_, &msg);
}

bool Tfrm_Main::RunWhile(const std::function<bool()>& going, DWORD timeoutMs) {
    const LoopHooks hooks{[this](MSG& msg) { return PreTranslate(msg); },
                          [this] { return destroyed_; }, wake_, [this] { HandleQuitRequest(); }};
    return RunMessagesWhile(hooks, going, timeoutMs);
}

bool Tfrm_Main::WaitMs(int ms) {
    if (destroyed_) return false;
    RunWhile([] { return true; }, static_cast<DWORD>(std::max(ms, 0)));
    return !destroyed_;
}

int Tfrm_Main::RunMessageLoop(bool exitWhenShown) {
    exitWhenShown_ = exitWhenShown;
    RunWhile(
        [this] {
            // Shown and idle: every message, the paints included, has been handled.
            if (exitWhenShown_ && !shownReported_) {
                shownReported_ = true;
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                CloseWindow();
            }
            return true;
        },
        INFINITE);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Messages

void Tfrm_Main::OnCommand(int id, int code) {
    if (!control_) return;  // notices of controls while the window is being made
    const auto menus = MainMenus();
    if (id >= kFirstMenuId && id < kFirstMenuId + static_cast<int>(menus.size())) {
        const MenuRow& row = menus[static_cast<std::size_t>(id - kFirstMenuId)];
        if (row.kind != MenuKind::Item || !row.command) return;
        // A check-mark item inverts its mark before its command runs.
        if (row.extra.checked) SetRealTimeHelpChecked(!RealTimeHelpChecked());
        MenuItemChosen(*control_, row);
        return;
    }
    const auto rows = MainControls();
    if (id < kFirstControlId || id >= kFirstControlId + static_cast<int>(rows.size())) return;
    const auto index = static_cast<std::size_t>(id - kFirstControlId);
    const ControlRow& row = rows[index];
    switch (row.kind) {
        case ControlKind::Button:
            if (code == BN_CLICKED) ControlClicked(*control_, row);
            break;
        case ControlKind::ClickLabel:
            if (code == STN_CLICKED) ControlClicked(*control_, row);
            break;
        case ControlKind::Combo:
            // Only a choice of the user (never a value the program sets) runs the work-mode rule.
            if (code == CBN_SELCHANGE && static_cast<int>(index) == workModeRow_)
                control_->WorkModeChosen(
                    static_cast<int>(SendMessageW(layout_.Control(index), CB_GETCURSEL, 0, 0)));
            break;
        case ControlKind::PortCombo:
            // Each drop-down lists the ports present now; closing it with nothing chosen
            // selects the first entry.
            if (code == CBN_DROPDOWN && presenter_) presenter_->RefillComList();
            if (code == CBN_CLOSEUP && presenter_) presenter_->ComListCloseUp();
            break;
        default:
            break;
    }
}

LRESULT Tfrm_Main::OnNotify(NMHDR* header) {
    if (!control_) return 0;
    if (header->hwndFrom != lv_NetDev) return 0;
    switch (header->code) {
        case NM_CUSTOMDRAW:
            return TDeviceListView::DrawRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        case LVN_GETDISPINFOW:
            devices_->FillCell(*reinterpret_cast<NMLVDISPINFOW*>(header));
            return 0;
        case NM_CLICK:
            if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0) DeviceRowClicked(*control_);
            return 0;
        default:
            return 0;
    }
}

void Tfrm_Main::ShowPopup(LPARAM at) {
    POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {  // from the keyboard: at the list's corner
        RECT r{};
        GetWindowRect(lv_NetDev, &r);
        p = {r.left + 2, r.top + 2};
    }
    SetForegroundWindow(hwnd_);
    BeginForeignModal();
    TrackPopupMenu(layout_.Popup(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0,
                   hwnd_, nullptr);
    EndForeignModal();
    PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void Tfrm_Main::OnClose() {
    if (hints_) hints_->Hide();
    if (replyTimer_) replyTimer_->Disable();
    if (about_ != nullptr) about_->Hide();
    control_->FormClose();
    DestroyWindow(hwnd_);
}

LRESULT Tfrm_Main::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case TGuiDispatcher::kWakeMessage:
            dispatcher_.RunPending();
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return OnNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) == lv_NetDev) {
                ShowPopup(lParam);
                return 0;
            }
            break;
        case WM_TIMER:
            if (wParam == TGuiDispatcher::kWakeTimer) {
                dispatcher_.RunPending();
                return 0;
            }
            if (wParam == TReplyTimer::kTimerId) {
                if (presenter_ && replyTimer_->IsEnabled()) presenter_->ComRcvTimeout();
                return 0;
            }
            if (hints_ && hints_->OnTimer(wParam)) return 0;
            if (wParam == kQuitPollTimer) {
                if (WakeSignalled()) HandleQuitRequest();
                return 0;
            }
            break;
        case WM_SETCURSOR:
            // The click labels show a hand.
            if (layout_.IsClickLabel(reinterpret_cast<HWND>(wParam))) return ShowHandCursor();
            break;
        case WM_CLOSE:
            OnClose();
            return 0;
        case 0x02E0:  // WM_DPICHANGED: moved to a screen of another density
            ChangeDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_ENDSESSION:
            // The session ends without a close of the window: its closing steps run now, so
            // the settings are saved.
            if (wParam != FALSE && control_) {
                if (hints_) hints_->Hide();
                if (replyTimer_) replyTimer_->Disable();
                control_->FormClose();
            }
            return 0;
        case WM_SYSCOMMAND:
            // A later start asks for the restore: the window, or the About window it shows,
            // comes to the front as well.
            if ((wParam & 0xFFF0) == SC_RESTORE) {
                const LRESULT result = DefWindowProcW(hwnd_, msg, wParam, lParam);
                SetForegroundWindow(AboutShowing() ? about_->Handle() : hwnd_);
                return result;
            }
            break;
        case WM_DESTROY:
            destroyed_ = true;
            KillTimer(hwnd_, kQuitPollTimer);
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace brenik::winui
