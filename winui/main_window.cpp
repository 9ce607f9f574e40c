#include "winui/main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "lang/lang.h"
#include "ops/serial_session.h"
#include "params/field_table.h"
#include "present/window_rules.h"
#include "serial/port_list.h"
#include "settings/settings.h"
#include "window/dpi_scale.h"
#include "window/edit_rules.h"
#include "window/start_sequence.h"
#include "window/version.h"
#include "window/web_address.h"
#include "window/win32/desktop_open.h"
#include "winui/about_window.h"
#include "winui/control_class.h"
#include "winui/control_ids.h"
#include "winui/font_spec.h"

namespace brenik::winui {

namespace {

// Window timers of the main window besides the reply timer.
constexpr UINT_PTR kQuitPollTimer = 2;
constexpr UINT kQuitPollMs = 100;
// The hint's timers: the pointer has rested; the hint has been up for its time.
constexpr UINT_PTR kHintWakeTimer = 3;
constexpr UINT_PTR kHintHideTimer = 4;
// Without WS_CLIPCHILDREN: the group frames paint only their frame and caption, the window's
// background fills their inside.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kMainExStyle = WS_EX_CONTROLPARENT;

std::wstring WideView(std::string_view s) {
    return Wide(std::string(s));
}

// Moving the mouse over the device list gives it the keyboard focus.
LRESULT CALLBACK DeviceListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR) {
    if (msg == WM_MOUSEMOVE && GetFocus() != list) SetFocus(list);
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(list, DeviceListProc, id);
    return DefSubclassProc(list, msg, wParam, lParam);
}

// A multi-line edit inside a window that handles dialog keys posts WM_CLOSE to its parent on
// Esc: the text views keep Esc to themselves, so that Esc never closes the main window.
LRESULT CALLBACK TextViewProc(HWND view, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR) {
    if ((msg == WM_KEYDOWN || msg == WM_CHAR) && wParam == VK_ESCAPE) return 0;
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(view, TextViewProc, id);
    return DefSubclassProc(view, msg, wParam, lParam);
}

// A window of the program's own besides the main and About windows (a drop-down list, the
// hint balloon) is closed only with the window that owns it: a WM_CLOSE sent to every window
// of the program (taskkill) would otherwise destroy a drop-down list, and with it the choice
// the main window saves when it closes.
LRESULT CALLBACK KeepOnCloseProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR) {
    if (msg == WM_CLOSE) return 0;
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(window, KeepOnCloseProc, id);
    return DefSubclassProc(window, msg, wParam, lParam);
}

int RowIndex(std::span<const ControlRow> rows, std::string_view name) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (name == rows[i].name) return static_cast<int>(i);
    return -1;
}

int MenuIndex(std::string_view name) {
    const auto rows = MainMenus();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name != nullptr && name == rows[i].name) return static_cast<int>(i);
    return -1;
}

BOOL CALLBACK CloseMessageBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring_view(name) == L"#32770" && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fonts and density

WindowFonts::~WindowFonts() {
    for (HFONT f : {main, bold, hint})
        if (f != nullptr) DeleteObject(f);
}

int WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : kBaseDpi;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kBaseDpi;
}

HFONT MakeFont(const FontSpec& spec, int dpi, bool bold, bool underline) {
    const LOGFONTW lf = DescribedFont(spec, dpi, bold, underline);
    return CreateFontIndirectW(&lf);
}

SIZE TextSize(HWND window, HFONT font, const std::wstring& text) {
    SIZE size{0, 0};
    HDC dc = GetDC(window);
    if (dc == nullptr) return size;
    HGDIOBJ old = SelectObject(dc, font);
    if (!text.empty()) {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    } else {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        size.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

// A label's text is never cut (FitToText).
Rect FitLabel(const ControlRow& row, Rect r, HWND window, HFONT font, const std::wstring& text) {
    if (row.kind != ControlKind::Label || text.empty()) return r;
    return FitToText(r, row.extra.align, TextSize(window, font, text).cx);
}

// ---------------------------------------------------------------------------------------------
// Creation

TWinMainWindow::TWinMainWindow() = default;

TWinMainWindow::~TWinMainWindow() {
    if (control_) control_->FormClose();
    // Threads first: the serial component joins its threads before the dispatcher goes.
    control_.reset();
    presenter_.reset();
    cm1_.reset();
    dispatcher_.Close();
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    if (popup_ != nullptr) DestroyMenu(popup_);
}

bool TWinMainWindow::Create(HINSTANCE instance, const std::function<void(HWND)>& made) {
    instance_ = instance;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (wc.hIcon == nullptr)
        wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMainWindowClass;
    RegisterClassExW(&wc);

    BuildMenus();
    hwnd_ =
        CreateWindowExW(kMainExStyle, kMainWindowClass, L"Brenik-Tavrix-Setup", kMainStyle,
                        CW_USEDEFAULT, CW_USEDEFAULT, 640, 640, nullptr, menuBar_, instance, this);
    if (hwnd_ == nullptr) return false;
    if (made) made(hwnd_);
    dpi_ = WindowDpi(hwnd_);
    fonts_.main = MakeFont(kMainFont, dpi_);
    fonts_.bold = MakeFont(kMainFont, dpi_, true);
    fonts_.hint = MakeFont(kHintFont, dpi_);
    BuildControls();

    textViews_ = std::make_unique<TTextViews>(Control("mmo_Log"), Control("mmo_Hex"));
    devices_ = std::make_unique<TDeviceListView>(Control("lv_NetDev"));
    ports_ = std::make_unique<TPortListView>(Control("cbb_SelectCom"));
    replyTimer_ = std::make_unique<TReplyTimer>(hwnd_, kComReplyTimeoutMs);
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

// The hints: balloons in the hint font, at most 200 pixels of text wide, filled with the
// highlight-text colour with letters in the info-text colour (the classic look, so that the
// colours apply). Made when the first hint shows: the start of the program does not wait for it.
void TWinMainWindow::MakeTooltip() {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_BALLOON | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               instance_, nullptr);
    if (tooltip_ != nullptr) {
        SetWindowSubclass(tooltip_, KeepOnCloseProc, 1, 0);
        SetWindowTheme(tooltip_, L"", L"");
        SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.hint), FALSE);
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ScalePixels(kHintTextWidth, dpi_));
        SendMessageW(tooltip_, TTM_SETTIPBKCOLOR, GetSysColor(COLOR_HIGHLIGHTTEXT), 0);
        SendMessageW(tooltip_, TTM_SETTIPTEXTCOLOR, GetSysColor(COLOR_INFOTEXT), 0);
        // One tracked tool: the window shows and hides it itself, so that a hint can stay
        // longer than a tooltip's own 16-bit delays allow.
        TOOLINFOW ti{};
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        ti.hwnd = hwnd_;
        ti.uId = 1;
        ti.lpszText = const_cast<wchar_t*>(L" ");
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void TWinMainWindow::BuildMenus() {
    menuBar_ = CreateMenu();
    const auto rows = MainMenus();
    menuPlaces_.assign(rows.size(), {});
    std::vector<HMENU> menus(rows.size(), nullptr);
    auto menuOf = [&](const char* name) -> HMENU {
        if (name == nullptr) return nullptr;
        if (std::string_view(name) == "mm1") return menuBar_;
        const int i = MenuIndex(name);
        return i >= 0 ? menus[static_cast<std::size_t>(i)] : nullptr;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MenuRow& row = rows[i];
        HMENU parent = menuOf(row.parent);
        switch (row.kind) {
            case MenuKind::Menu:
                menus[i] = CreatePopupMenu();
                AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menus[i]),
                            Wide(row.name).c_str());
                menuPlaces_[i] = {parent, GetMenuItemCount(parent) - 1};
                break;
            case MenuKind::Popup:
                menus[i] = popup_ = CreatePopupMenu();
                break;
            case MenuKind::Separator:
                if (parent != nullptr) AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
                break;
            case MenuKind::Item:
                // A hidden item is left out of its menu; its command identifier still works.
                if (row.extra.hidden || parent == nullptr) break;
                AppendMenuW(parent, MF_STRING | (row.extra.checked ? MF_CHECKED : 0),
                            static_cast<UINT_PTR>(MenuItemId(row.name)), Wide(row.name).c_str());
                menuPlaces_[i] = {parent, GetMenuItemCount(parent) - 1};
                break;
        }
    }
}

int TWinMainWindow::GroupOf(int rowIndex) const {
    const auto rows = MainControls();
    int i = rowIndex;
    while (i >= 0 && std::string_view(rows[static_cast<std::size_t>(i)].parent) != kClientName)
        i = RowIndex(rows, rows[static_cast<std::size_t>(i)].parent);
    return i;
}

HWND TWinMainWindow::NewControl(const ControlRow& row, const Rect& r, bool visible) {
    const ControlClass kind = ControlClassOf(row, r, visible, dpi_);
    std::wstring caption = row.extra.caption != nullptr ? Wide(row.extra.caption) : L"";
    HFONT font = fonts_.Of(row);
    const Rect at = FitLabel(row, r, hwnd_, font, caption);
    HWND c = CreateWindowExW(kind.exStyle, kind.className, caption.c_str(), kind.style, at.x, at.y,
                             at.width, kind.height, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(MainControlId(row.name))),
                             instance_, nullptr);
    if (c == nullptr) throw std::runtime_error(std::string("cannot create ") + row.name);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    switch (row.kind) {
        case ControlKind::ClickLabel: {
            const SIZE s = TextSize(hwnd_, font, caption);
            SetWindowPos(c, nullptr, 0, 0, caption.empty() ? 0 : s.cx, s.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        case ControlKind::Edit:
            if (row.extra.keys != KeyRule::None || row.extra.maxLength > 0)
                InstallEditRules(c, row.extra.keys, row.extra.maxLength);
            break;
        case ControlKind::Combo:
        case ControlKind::PortCombo: {
            for (std::string_view item : row.extra.items)
                SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideView(item).c_str()));
            // The closed list is as high as the description says (its frame is 6 pixels).
            SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(1, r.height - 6));
            SendMessageW(c, CB_SETMINVISIBLE, 12, 0);
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (GetComboBoxInfo(c, &info) && info.hwndList != nullptr)
                SetWindowSubclass(info.hwndList, KeepOnCloseProc, 1, 0);
            break;
        }
        case ControlKind::TextView:
            SetWindowSubclass(c, TextViewProc, 1, 0);
            break;
        case ControlKind::DeviceList: {
            SendMessageW(c, LVM_SETEXTENDEDLISTVIEWSTYLE,
                         LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                         LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
            int index = 0;
            for (const ListColumn& column : DeviceColumns()) {
                LVCOLUMNW col{};
                col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
                col.cx = ScalePixels(column.width, dpi_);
                col.pszText = const_cast<wchar_t*>(L"");
                col.iSubItem = index;
                SendMessageW(c, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++),
                             reinterpret_cast<LPARAM>(&col));
            }
            SetWindowSubclass(c, DeviceListProc, 1, 0);
            break;
        }
        default:
            break;
    }
    return c;
}

void TWinMainWindow::ComputePlaces() {
    // Each control at its group's place plus its own, every number scaled on its own.
    const auto rows = MainControls();
    placed_.clear();
    for (const ControlRow& row : rows) {
        Rect r = ScaleRect(row.rect, dpi_);
        const int parent = RowIndex(rows, row.parent);
        if (parent >= 0) {
            r.x += placed_[static_cast<std::size_t>(parent)].x;
            r.y += placed_[static_cast<std::size_t>(parent)].y;
        }
        placed_.push_back(r);
    }
}

void TWinMainWindow::ChangeDpi(int dpi, const RECT* suggested) {
    // The window moved to a screen of another density: fonts, places and sizes again.
    if (dpi <= 0 || dpi == dpi_) return;
    dpi_ = dpi;
    WindowFonts old;
    std::swap(old.main, fonts_.main);
    std::swap(old.bold, fonts_.bold);
    std::swap(old.hint, fonts_.hint);
    fonts_.main = MakeFont(kMainFont, dpi_);
    fonts_.bold = MakeFont(kMainFont, dpi_, true);
    fonts_.hint = MakeFont(kHintFont, dpi_);
    ComputePlaces();
    const auto rows = MainControls();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ControlRow& row = rows[i];
        HWND c = controls_[i];
        HFONT font = fonts_.Of(row);
        const Rect r = FitLabel(row, placed_[i], hwnd_, font, WindowTextOf(c));
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        int width = r.width, height = r.height;
        switch (row.kind) {
            case ControlKind::ClickLabel: {
                const std::wstring text = WindowTextOf(c);
                const SIZE size = TextSize(hwnd_, font, text);
                width = text.empty() ? 0 : size.cx;
                height = size.cy;
                break;
            }
            case ControlKind::Combo:
            case ControlKind::PortCombo:
                height = r.height + ScalePixels(200, dpi_);
                SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                             std::max(1, r.height - 6));
                break;
            case ControlKind::DeviceList: {
                int column = 0;
                for (const ListColumn& col : DeviceColumns())
                    SendMessageW(c, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column++),
                                 ScalePixels(col.width, dpi_));
                break;
            }
            default:
                break;
        }
        SetWindowPos(c, nullptr, r.x, r.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (tooltip_ != nullptr) {
        SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.hint), FALSE);
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ScalePixels(kHintTextWidth, dpi_));
    }
    PlaceFrameLabels();
    if (suggested != nullptr)
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (control_) ShowExpanded(control_->Expanded(), control_->OuterWidthNow());
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void TWinMainWindow::BuildControls() {
    const auto rows = MainControls();
    controls_.clear();
    hintTexts_.assign(rows.size(), {});
    ComputePlaces();
    // Made shown: everything but the never-shown group and the expanded groups (every start is
    // collapsed; the expanded groups follow the expand switch), each with its controls.
    std::vector<int> expandedGroups;
    for (const char* name : ExpandedGroups()) expandedGroups.push_back(RowIndex(rows, name));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int group = GroupOf(static_cast<int>(i));
        const bool hidden = group >= 0 && rows[static_cast<std::size_t>(group)].extra.hidden;
        const bool visible = !hidden && std::find(expandedGroups.begin(), expandedGroups.end(),
                                                  group) == expandedGroups.end();
        controls_.push_back(NewControl(rows[i], placed_[i], visible));
    }
    // A group frame lies below every other control, and does not paint over them.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == ControlKind::Group)
            SetWindowPos(controls_[i], HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

HWND TWinMainWindow::Control(const char* name) const {
    const int i = RowIndex(MainControls(), name);
    return i >= 0 && static_cast<std::size_t>(i) < controls_.size()
               ? controls_[static_cast<std::size_t>(i)]
               : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Texts

void TWinMainWindow::SetCaption(int i, const std::wstring& text) {
    const ControlRow& row = MainControls()[static_cast<std::size_t>(i)];
    HWND c = controls_[static_cast<std::size_t>(i)];
    SetWindowTextW(c, text.c_str());
    if (row.kind == ControlKind::ClickLabel) {
        const SIZE s = TextSize(hwnd_, fonts_.Of(row), text);
        SetWindowPos(c, nullptr, 0, 0, text.empty() ? 0 : s.cx, s.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (row.kind == ControlKind::Label && static_cast<std::size_t>(i) < placed_.size()) {
        const Rect r =
            FitLabel(row, placed_[static_cast<std::size_t>(i)], hwnd_, fonts_.Of(row), text);
        SetWindowPos(c, nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int TWinMainWindow::HintOwner(HWND w) const {
    // The control itself or the control a part belongs to (the list's header, ...).
    while (w != nullptr && w != hwnd_) {
        const auto found = std::find(controls_.begin(), controls_.end(), w);
        if (found != controls_.end()) {
            const auto i = static_cast<std::size_t>(found - controls_.begin());
            return i < hintTexts_.size() && !hintTexts_[i].empty() ? static_cast<int>(i) : -1;
        }
        w = GetParent(w);
    }
    return -1;
}

void TWinMainWindow::HideHint() {
    KillTimer(hwnd_, kHintWakeTimer);
    KillTimer(hwnd_, kHintHideTimer);
    if (hintVisible_ && tooltip_ != nullptr) {
        TOOLINFOW ti{};
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.hwnd = hwnd_;
        ti.uId = 1;
        SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    }
    hintVisible_ = false;
}

void TWinMainWindow::ShowPendingHint() {
    KillTimer(hwnd_, kHintWakeTimer);
    if (!hintsShown_ || hintTarget_ < 0) return;
    if (tooltip_ == nullptr) MakeTooltip();
    if (tooltip_ == nullptr) return;
    POINT p{};
    GetCursorPos(&p);
    if (HintOwner(WindowFromPoint(p)) != hintTarget_) return;
    TOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = hwnd_;
    ti.uId = 1;
    ti.lpszText = const_cast<wchar_t*>(hintTexts_[static_cast<std::size_t>(hintTarget_)].c_str());
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(tooltip_, TTM_TRACKPOSITION, 0,
                 MAKELPARAM(p.x + ScalePixels(2, dpi_), p.y + ScalePixels(18, dpi_)));
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    hintVisible_ = true;
    SetTimer(hwnd_, kHintHideTimer, static_cast<UINT>(std::max(hidePauseMs_, 1)), nullptr);
}

void TWinMainWindow::TrackHint(const MSG& msg) {
    switch (msg.message) {
        case WM_MOUSEMOVE: {
            // A control with a hint under the resting pointer shows it after the wake-up delay;
            // moving onto another control starts over.
            const int owner = HintOwner(msg.hwnd);
            if (owner == hintTarget_) {
                // Still moving on the control: the delay counts from when it rests.
                if (owner >= 0 && hintsShown_ && !hintVisible_)
                    SetTimer(hwnd_, kHintWakeTimer, kHintWakeUpDelayMs, nullptr);
                return;
            }
            HideHint();
            hintTarget_ = owner;
            if (owner < 0 || !hintsShown_) return;
            TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, msg.hwnd, 0};
            TrackMouseEvent(&leave);
            SetTimer(hwnd_, kHintWakeTimer, kHintWakeUpDelayMs, nullptr);
            return;
        }
        case WM_MOUSELEAVE: {
            POINT p{};
            GetCursorPos(&p);
            if (hintTarget_ >= 0 && HintOwner(WindowFromPoint(p)) != hintTarget_) {
                HideHint();
                hintTarget_ = -1;
            }
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_MOUSEWHEEL:
            HideHint();
            return;
        default:
            return;
    }
}

void TWinMainWindow::PlaceFrameLabels() {
    // Right after the group's caption, which starts 8 pixels in and has 2 pixels on each side.
    const auto rows = MainControls();
    for (const FrameLabel& f : FrameLabels()) {
        const int label = RowIndex(rows, f.label), group = RowIndex(rows, f.group);
        if (label < 0 || group < 0) continue;
        const std::wstring caption = WindowTextOf(controls_[static_cast<std::size_t>(group)]);
        const int captionWidth = caption.empty() ? 0 : TextSize(hwnd_, fonts_.main, caption).cx;
        const Rect& g = placed_[static_cast<std::size_t>(group)];
        const int x = g.x + ScalePixels(8, dpi_) + captionWidth + ScalePixels(4 + 2, dpi_);
        SetWindowPos(controls_[static_cast<std::size_t>(label)], nullptr, x, g.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TWinMainWindow::ApplyMainTexts() {
    const Texts texts(LanguageTable());
    SetWindowTextW(hwnd_, Wide(MainTitle(texts, GetVersionText())).c_str());
    appTitle_ = Wide(ApplicationTitle(texts));
    const auto rows = MainControls();
    for (const TextRow& t : MainTexts()) {
        const int i = RowIndex(rows, t.name);
        if (i >= 0) {
            if (t.textKey != nullptr) SetCaption(i, Wide(texts(t.textKey)));
            if (t.hintKey != nullptr)
                hintTexts_[static_cast<std::size_t>(i)] = Wide(texts(t.hintKey));
            continue;
        }
        const int m = MenuIndex(t.name);
        if (m < 0 || t.textKey == nullptr) continue;
        const MenuPlace& place = menuPlaces_[static_cast<std::size_t>(m)];
        if (place.menu == nullptr) continue;
        const std::wstring text = Wide(texts(t.textKey));
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<wchar_t*>(text.c_str());
        SetMenuItemInfoW(place.menu, static_cast<UINT>(place.position), TRUE, &info);
    }
    PlaceFrameLabels();
    SetWindowTextW(Control("btn_More"),
                   Wide(texts(ExpandSwitchKey(control_ && control_->Expanded()))).c_str());
    HWND list = Control("lv_NetDev");
    int index = 0;
    for (const ListColumn& column : DeviceColumns()) {
        const std::wstring text = Wide(texts(column.textKey));
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = const_cast<wchar_t*>(text.c_str());
        SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(index++),
                     reinterpret_cast<LPARAM>(&col));
    }
    textViews_->SetChinese(texts.Table() != nullptr && texts.Table()->IsChinese);
    ShowLogHelp(*textViews_, texts);
    DrawMenuBar(hwnd_);
    // A shown control draws a new caption at once, at its old size and over what lay beside
    // it (a label that grows afterwards repaints only the strip it gained, a frame label moved
    // off a group's caption leaves the caption half drawn): everything is drawn again, whole.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TWinMainWindow::ApplyAboutTexts() {
    if (about_ != nullptr) about_->ApplyAboutTexts();
}

// ---------------------------------------------------------------------------------------------
// Parameter form

ParamForm TWinMainWindow::GetForm() const {
    ParamForm form;
    for (const ParamField& f : kParamFields) {
        HWND c = Control(ParamControlName(f).c_str());
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                form.*f.text = Utf8(WindowTextOf(c));
                break;
            case FieldKind::Choice:
                form.*f.index = static_cast<int>(SendMessageW(c, CB_GETCURSEL, 0, 0));
                break;
            case FieldKind::Flag:
                form.*f.check = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
                break;
        }
    }
    return form;
}

void TWinMainWindow::SetForm(const ParamForm& form) {
    for (const ParamField& f : kParamFields) {
        HWND c = Control(ParamControlName(f).c_str());
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                SetWindowTextW(c, Wide(form.*f.text).c_str());
                break;
            case FieldKind::Choice: {
                const int index = form.*f.index;
                const int count = static_cast<int>(SendMessageW(c, CB_GETCOUNT, 0, 0));
                SendMessageW(c, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
                break;
            }
            case FieldKind::Flag:
                SendMessageW(c, BM_SETCHECK, form.*f.check ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
        }
    }
}

void TWinMainWindow::SetFormText(std::string ParamForm::*member, const std::string& text) {
    for (const ParamField& f : kParamFields)
        if (f.text == member)
            SetWindowTextW(Control(ParamControlName(f).c_str()), Wide(text).c_str());
}

// ---------------------------------------------------------------------------------------------
// What the window layer asks

void TWinMainWindow::ModalBox(const std::wstring& text, UINT flags, HWND owner) {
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

void TWinMainWindow::ShowMessageBox(const std::string& text, bool isError) {
    ModalBox(Wide(text), MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION), hwnd_);
}

void TWinMainWindow::ShowExpanded(bool expanded, int outerWidth) {
    if (HWND more = Control("btn_More"))
        SetWindowTextW(more, Wide(LangText(ExpandSwitchKey(expanded))).c_str());
    // The description's outer width is the client width plus a single border.
    const int clientWidth = ScalePixels(outerWidth - kBorderWidth, dpi_);
    const int clientHeight = ScalePixels(kClientHeight, dpi_);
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
    const auto rows = MainControls();
    for (const char* name : ExpandedGroups()) {
        const int group = RowIndex(rows, name);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (GroupOf(static_cast<int>(i)) == group)
                ShowWindow(controls_[i], expanded ? SW_SHOWNA : SW_HIDE);
    }
}

void TWinMainWindow::SetDestinationEnabled(bool enabled) {
    for (const char* name : DestinationControls()) EnableWindow(Control(name), enabled);
}

bool TWinMainWindow::RealTimeHelpChecked() const {
    const UINT state =
        GetMenuState(menuBar_, static_cast<UINT>(MenuItemId("RealTimeHelp")), MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void TWinMainWindow::SetRealTimeHelpChecked(bool on) {
    CheckMenuItem(menuBar_, static_cast<UINT>(MenuItemId("RealTimeHelp")),
                  MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void TWinMainWindow::SetHints(bool shown, int hidePauseMs) {
    hintsShown_ = shown;
    hidePauseMs_ = hidePauseMs;
    if (!shown) HideHint();
}

void TWinMainWindow::SetFirstPortEntry(const std::string& name) {
    ports_->SetFirst(name);
}

std::string TWinMainWindow::PortText() const {
    return ports_->SelectedText();
}

void TWinMainWindow::FocusLog() {
    if (!destroyed_) SetFocus(Control("mmo_Log"));
}

void TWinMainWindow::CloseWindow() {
    if (!destroyed_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

bool TWinMainWindow::AboutShowing() const {
    return about_ != nullptr && about_->Showing();
}

void TWinMainWindow::RaiseAbout() {
    if (about_ != nullptr) about_->Raise();
}

void TWinMainWindow::ShowAboutModal() {
    if (about_ != nullptr) about_->ShowModal(*this);
}

bool TWinMainWindow::OpenAddress(const std::string& text, bool allowMailto) {
    // Only web addresses are handed to the shell's "open" verb.
    return brenik::OpenWebAddress(text, allowMailto, OpenWithShell);
}

void TWinMainWindow::OpenWebAddress(const std::string& address) {
    OpenAddress(address, true);
}

void TWinMainWindow::SetClipboard(const std::string& text) {
    const std::wstring w = Wide(text);
    // Another program may hold the clipboard for a moment.
    bool open = false;
    for (int attempt = 0; attempt < 10 && !open; ++attempt) {
        open = OpenClipboard(hwnd_) != 0;
        if (!open) Sleep(10);
    }
    if (!open) throw std::runtime_error("Unable to open the clipboard");
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
    bool done = false;
    if (memory != nullptr) {
        if (void* p = GlobalLock(memory)) {
            std::copy(w.c_str(), w.c_str() + w.size() + 1, static_cast<wchar_t*>(p));
            GlobalUnlock(memory);
            done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    if (!done) throw std::runtime_error("Unable to put the text on the clipboard");
}

std::string TWinMainWindow::HexViewText() const {
    return textViews_->HexText();
}

// ---------------------------------------------------------------------------------------------
// Loops

void TWinMainWindow::SetWakeHandle(long long handle) {
    wake_ = handle == -1 ? nullptr : reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle));
}

bool TWinMainWindow::WakeSignalled() const {
    return wake_ != nullptr && WaitForSingleObject(wake_, 0) == WAIT_OBJECT_0;
}

void TWinMainWindow::BeginForeignModal() {
    if (foreignModal_++ == 0 && wake_ != nullptr && !destroyed_)
        SetTimer(hwnd_, kQuitPollTimer, kQuitPollMs, nullptr);
}

void TWinMainWindow::EndForeignModal() {
    if (--foreignModal_ == 0 && !destroyed_) KillTimer(hwnd_, kQuitPollTimer);
}

void TWinMainWindow::HandleQuitRequest() {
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

bool TWinMainWindow::PreTranslate(MSG& msg) {
    if (!destroyed_) TrackHint(msg);
    if (about_ != nullptr && about_->Showing() && IsDialogMessageW(about_->Handle(), &msg))
        return true;
    return !destroyed_ && IsDialogMessageW(hwnd_, &msg);
}

// Every loop of the window takes one message a turn: the user's input, then paints, before
// anything else (sent messages are handled by every PeekMessage), then any message, in the
// system's order (posted, input, paint, timers). After each message it looks at the deadline,
// so a wait ends on time however many messages come; the termination event is looked at
// every kWakeCheckMs while messages keep coming, and waited on when none wait. The posted work
// itself comes in bounded slices that give way to input, paint and timers (TWinDispatcher).
bool TWinMainWindow::RunWhile(const std::function<bool()>& going, DWORD timeoutMs) {
    constexpr ULONGLONG kWakeCheckMs = 100;
    const ULONGLONG deadline = timeoutMs == INFINITE ? 0 : GetTickCount64() + timeoutMs;
    ULONGLONG wakeChecked = GetTickCount64();
    for (;;) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | PM_QS_PAINT) ||
            PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
                return false;
            }
            if (!PreTranslate(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (destroyed_) return false;
            const ULONGLONG now = GetTickCount64();
            if (timeoutMs != INFINITE && now >= deadline) return true;
            if (wake_ != nullptr && now - wakeChecked >= kWakeCheckMs) {
                wakeChecked = now;
                if (WakeSignalled()) HandleQuitRequest();
            }
            continue;
        }
        if (destroyed_ || !going()) return !destroyed_;
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return true;
            wait = static_cast<DWORD>(deadline - now);
        }
        const DWORD handles = wake_ != nullptr ? 1 : 0;
        const DWORD r =
            MsgWaitForMultipleObjectsEx(handles, &wake_, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        wakeChecked = GetTickCount64();
        if (handles == 1 && r == WAIT_OBJECT_0) HandleQuitRequest();
    }
}

bool TWinMainWindow::WaitMs(int ms) {
    if (destroyed_) return false;
    RunWhile([] { return true; }, static_cast<DWORD>(std::max(ms, 0)));
    return !destroyed_;
}

int TWinMainWindow::RunMessageLoop(bool exitWhenShown) {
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

LRESULT CALLBACK TWinMainWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TWinMainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || self->hwnd_ == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->Handle(msg, wParam, lParam);
}

void TWinMainWindow::OnCommand(int id, int code, HWND) {
    if (!control_) return;  // notices of controls while the window is being made
    const auto menus = MainMenus();
    if (id >= kFirstMenuId && id < kFirstMenuId + static_cast<int>(menus.size())) {
        const MenuRow& row = menus[static_cast<std::size_t>(id - kFirstMenuId)];
        if (row.kind != MenuKind::Item || !row.command) return;
        // A check-mark item inverts its mark before its command runs.
        if (row.extra.checked) SetRealTimeHelpChecked(!RealTimeHelpChecked());
        control_->RunFromUser(*row.command,
                              row.extra.reportsErrors ? ErrorPolicy::Box : ErrorPolicy::Swallow);
        return;
    }
    const auto rows = MainControls();
    if (id < kFirstControlId || id >= kFirstControlId + static_cast<int>(rows.size())) return;
    const ControlRow& row = rows[static_cast<std::size_t>(id - kFirstControlId)];
    switch (row.kind) {
        case ControlKind::Button:
            if (code == BN_CLICKED && row.extra.command)
                control_->RunFromUser(*row.extra.command, ErrorPolicy::Box);
            break;
        case ControlKind::ClickLabel:
            if (code != STN_CLICKED) break;
            if (row.extra.command)
                control_->RunFromUser(*row.extra.command, ErrorPolicy::Box);
            else if (row.extra.helpKey != nullptr)
                control_->ShowHelp(row.extra.helpKey);
            break;
        case ControlKind::Combo:
            // Only a choice of the user (never a value the program sets) runs the work-mode rule.
            if (code == CBN_SELCHANGE && std::string_view(row.name) == "cbb_ModuleWork")
                control_->WorkModeChosen(static_cast<int>(
                    SendMessageW(controls_[static_cast<std::size_t>(id - kFirstControlId)],
                                 CB_GETCURSEL, 0, 0)));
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

LRESULT TWinMainWindow::DrawDeviceRow(NMLVCUSTOMDRAW* draw) {
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            // A selected row has the highlight colour whether or not the list has the focus;
            // every other row the window colour.
            static_assert(kSelectedRowAlwaysHighlighted);
            const auto row = static_cast<WPARAM>(draw->nmcd.dwItemSpec);
            const bool selected =
                (SendMessageW(draw->nmcd.hdr.hwndFrom, LVM_GETITEMSTATE, row, LVIS_SELECTED) &
                 LVIS_SELECTED) != 0;
            draw->clrTextBk = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
            draw->clrText = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            draw->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
            return CDRF_DODEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

LRESULT TWinMainWindow::OnNotify(NMHDR* header) {
    if (!control_) return 0;
    if (header->hwndFrom != Control("lv_NetDev")) return 0;
    switch (header->code) {
        case NM_CUSTOMDRAW:
            return DrawDeviceRow(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
        case LVN_GETDISPINFOW:
            devices_->FillCell(*reinterpret_cast<NMLVDISPINFOW*>(header));
            return 0;
        case NM_CLICK:
            // A click on a row reads that row.
            if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem >= 0)
                control_->RunFromUser(Command::NetRead, ErrorPolicy::Box);
            return 0;
        default:
            return 0;
    }
}

void TWinMainWindow::ShowPopup(LPARAM at) {
    HWND list = Control("lv_NetDev");
    POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {  // from the keyboard: at the list's corner
        RECT r{};
        GetWindowRect(list, &r);
        p = {r.left + 2, r.top + 2};
    }
    SetForegroundWindow(hwnd_);
    BeginForeignModal();
    TrackPopupMenu(popup_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd_,
                   nullptr);
    EndForeignModal();
    PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void TWinMainWindow::OnClose() {
    HideHint();
    if (replyTimer_) replyTimer_->Disable();
    if (about_ != nullptr) about_->Hide();
    control_->FormClose();
    DestroyWindow(hwnd_);
}

LRESULT TWinMainWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case TWinDispatcher::kWakeMessage:
            dispatcher_.RunPending();
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_NOTIFY:
            return OnNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) == Control("lv_NetDev")) {
                ShowPopup(lParam);
                return 0;
            }
            break;
        case WM_TIMER:
            if (wParam == TWinDispatcher::kWakeTimer) {
                dispatcher_.RunPending();
                return 0;
            }
            if (wParam == TReplyTimer::kTimerId) {
                if (presenter_ && replyTimer_->IsEnabled()) presenter_->ComRcvTimeout();
                return 0;
            }
            if (wParam == kHintWakeTimer) {
                ShowPendingHint();
                return 0;
            }
            if (wParam == kHintHideTimer) {
                HideHint();
                return 0;
            }
            if (wParam == kQuitPollTimer) {
                if (WakeSignalled()) HandleQuitRequest();
                return 0;
            }
            break;
        case WM_SETCURSOR: {
            // The click labels show a hand.
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
            const auto rows = MainControls();
            if (id >= kFirstControlId && id < kFirstControlId + static_cast<int>(rows.size()) &&
                rows[static_cast<std::size_t>(id - kFirstControlId)].kind ==
                    ControlKind::ClickLabel) {
                SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
                return TRUE;
            }
            break;
        }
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
                HideHint();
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
