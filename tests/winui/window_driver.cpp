// Drives brenik-setup.exe from another process the way a user's clicks reach it: window
// messages only (texts, button clicks, list choices, menu commands, list view items read
// through the program's own memory, message boxes answered). scripts/test-windows.sh runs it
// under Wine inside private network namespaces, against brenik-sim.
//
//   window_driver e2e PROGRAM A_STATE C_STATE SERIAL_STATE PORT
//       the program's copy beside its files (the settings name PORT as the stored port), the
//       state files of the simulators on segment 0 (two modules), segment 1 (one module) and
//       of the serial one
//   window_driver layout PROGRAM DPI
//       every control's place and size, and its text's room, on a screen of DPI, after each
//       switch of the language too (every caption drawn whole); the expand switch on the screen
//   window_driver shots PROGRAM FOLDER
//       pictures of the main window, the About window and a message box in English and Chinese,
//       the language switched both ways, collapsed and expanded, at the screen's density
//   window_driver together PROGRAM ROUNDS
//       five copies started at once, ROUNDS times: one window, and the settings it read kept
//   window_driver closing PROGRAM
//       Esc wherever the focus is; the window closed by WM_CLOSE, taskkill and the end of the
//       session after the port list was opened
//   window_driver floods PROGRAM CUES N
//       a burst of N search replies and a serial read during a flood, sent by the script on
//       the cue files in the folder CUES; the times are printed as "figure:" lines
//
// Exit status 0 when every step did what the window promises, 1 with the step on stderr.
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/win32/wide.h"
#include "lang/lang.h"
#include "window/description.h"
#include "window/dpi_scale.h"
#include "window/main_control.h"

#include "winui/control_ids.h"
#include "winui/font_spec.h"

using brenik::win32::Narrow;
using brenik::win32::Widen;

namespace {

// ---------------------------------------------------------------- control ids

// A name the description does not have is the driver's own mistake.
int Known(int id, const char* name) {
    if (id == 0) {
        std::fprintf(stderr, "window_driver: no control or item named %s\n", name);
        std::exit(2);
    }
    return id;
}
int ControlId(const char* name) {
    return Known(brenik::winui::MainControlId(name), name);
}
int MenuId(const char* name) {
    return Known(brenik::winui::MenuItemId(name), name);
}
int AboutId(const char* name) {
    return Known(brenik::winui::AboutControlId(name), name);
}

// ---------------------------------------------------------------- checks

std::string g_step = "start";

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "window_driver: FAILED at \"%s\": %s\n", g_step.c_str(), what.c_str());
    std::fflush(stderr);
    std::exit(1);
}
void Step(const std::string& name) {
    g_step = name;
    std::printf("step: %s\n", name.c_str());
    std::fflush(stdout);
}
void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}
void ExpectEq(const std::string& got, const std::string& want, const std::string& what) {
    if (got != want) Fail(what + ": got \"" + got + "\", expected \"" + want + "\"");
}

// Runs `done` every 20 ms until it holds or `ms` have passed.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Sleep(20);
    }
    return true;
}

// Texts from a language table made as the window makes its own: the built-in rows, then the
// language file beside the program (LoadLanguageFile), in the language asked for.
brenik::TLangList& Table() {
    static brenik::TLangList* table = [] {
        auto* t = new brenik::TLangList;
        brenik::AddBuiltinTexts(*t);
        brenik::SetLanguageTable(t);
        return t;
    }();
    return *table;
}
void LoadLanguageFile(const std::wstring& path) {
    Table().ReadLanguageFile(Narrow(path));
}
std::string Text(const char* key, bool chinese = false) {
    Table().IsChinese = chinese;
    return brenik::LangText(key);
}

// The view texts keep CR LF; compare them with LF.
std::string Lf(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

// ---------------------------------------------------------------- windows of the program

struct FindData {
    DWORD pid;
    std::wstring cls;
    std::wstring caption;
    bool visibleOnly;
    HWND found = nullptr;
};

BOOL CALLBACK FindTop(HWND h, LPARAM lp) {
    auto* d = reinterpret_cast<FindData*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != d->pid) return TRUE;
    if (d->visibleOnly && !IsWindowVisible(h)) return TRUE;
    wchar_t buf[256] = {};
    if (!d->cls.empty()) {
        GetClassNameW(h, buf, 256);
        if (d->cls != buf) return TRUE;
    }
    if (!d->caption.empty()) {
        GetWindowTextW(h, buf, 256);
        if (d->caption != buf) return TRUE;
    }
    d->found = h;
    return FALSE;
}

// A top-level window of the process by class (and caption when given).
HWND TopWindow(DWORD pid, const std::wstring& cls, const std::wstring& caption = {},
               bool visibleOnly = true) {
    FindData d{pid, cls, caption, visibleOnly};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&d));
    return d.found;
}

const std::wstring kMainClass = brenik::winui::kMainWindowClass;
const std::wstring kAboutClass = brenik::winui::kAboutWindowClass;

struct ChildFind {
    int id;
    HWND found = nullptr;
};
BOOL CALLBACK FindChild(HWND h, LPARAM lp) {
    auto* d = reinterpret_cast<ChildFind*>(lp);
    if (GetDlgCtrlID(h) == d->id) {
        d->found = h;
        return FALSE;
    }
    return TRUE;
}
// A control at any depth under `top` by its id.
HWND Child(HWND top, int id) {
    ChildFind d{id};
    EnumChildWindows(top, FindChild, reinterpret_cast<LPARAM>(&d));
    return d.found;
}

std::string WindowText(HWND h) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &len))
        Fail("the window does not answer WM_GETTEXTLENGTH");
    std::wstring buf(len + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                        SMTO_ABORTIFHUNG, 10000, &got);
    buf.resize(got);
    return Narrow(buf);
}

class Program;

// Memory in the program's process, for the list view's item structures.
class Remote {
  public:
    Remote(HANDLE process, std::size_t size) : process_(process), size_(size) {
        mem_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!mem_) Fail("VirtualAllocEx: " + std::to_string(GetLastError()));
    }
    ~Remote() { VirtualFreeEx(process_, mem_, 0, MEM_RELEASE); }
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;
    void Write(const void* data, std::size_t n, std::size_t at = 0) {
        SIZE_T done = 0;
        if (!WriteProcessMemory(process_, At(at), data, n, &done) || done != n)
            Fail("WriteProcessMemory");
    }
    void Read(void* data, std::size_t n, std::size_t at = 0) {
        SIZE_T done = 0;
        if (!ReadProcessMemory(process_, At(at), data, n, &done) || done != n)
            Fail("ReadProcessMemory");
    }
    char* At(std::size_t at) { return static_cast<char*>(mem_) + at; }
    LPARAM Param(std::size_t at = 0) { return reinterpret_cast<LPARAM>(At(at)); }

  private:
    HANDLE process_;
    std::size_t size_;
    void* mem_ = nullptr;
};

// One running copy of the program.
class Program {
  public:
    explicit Program(const std::wstring& exe, const std::wstring& args = {}) {
        std::wstring line = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi_))
            Fail("cannot start " + Narrow(exe) + ": " + std::to_string(GetLastError()));
    }
    ~Program() {
        if (Running()) TerminateProcess(pi_.hProcess, 99);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Pid() const { return pi_.dwProcessId; }
    HANDLE Process() const { return pi_.hProcess; }
    bool Running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit status after at most `ms`, or -1 while it still runs.
    long Exit(int ms) const {
        if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<long>(code);
    }

    // Waits for the main window: shown, and the program waiting for input.
    HWND WaitMain(const std::wstring& caption, int ms = 30000) {
        WaitUntil([&] { return (main_ = TopWindow(Pid(), kMainClass, caption)) != nullptr; }, ms);
        if (!main_)
            Fail("no main window \"" + Narrow(caption) + "\" within " + std::to_string(ms) + " ms");
        WaitForInputIdle(pi_.hProcess, 10000);
        Sync();
        return main_;
    }
    HWND Main() const { return main_; }
    // Returns once the window's thread has handled what was sent before.
    void Sync() const {
        DWORD_PTR r = 0;
        if (!SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &r))
            Fail("the window does not answer");
    }

    HWND Control(const char* name) const {
        HWND h = Child(main_, ControlId(name));
        if (!h) Fail(std::string("no control ") + name);
        return h;
    }
    std::string Get(const char* name) const { return WindowText(Control(name)); }
    void Set(const char* name, const std::string& text) const {
        const std::wstring w = Widen(text);
        SendMessageW(Control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()));
    }
    // A button pressed: waits for its command to end (a serial command takes two seconds).
    void Press(const char* name) const {
        DWORD_PTR r = 0;
        if (!SendMessageTimeoutW(Control(name), BM_CLICK, 0, 0, SMTO_NORMAL, 30000, &r))
            Fail(std::string("pressing ") + name + " did not return");
        Sync();
    }
    // A menu (or list popup) command; `wait`: until it returned (not for modal windows).
    void Menu(const char* name, bool wait = true) const {
        const WPARAM wp = MAKEWPARAM(MenuId(name), 0);
        if (wait) {
            DWORD_PTR r = 0;
            if (!SendMessageTimeoutW(main_, WM_COMMAND, wp, 0, SMTO_NORMAL, 30000, &r))
                Fail(std::string("menu command ") + name + " did not return");
        } else {
            PostMessageW(main_, WM_COMMAND, wp, 0);
        }
    }
    // A click on a label (help labels open a box: the click is only posted).
    void ClickLabel(const char* name) const {
        HWND h = Control(name);
        PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    // An item of a drop-down list chosen as the user does.
    void Choose(const char* name, int index) const {
        HWND h = Control(name);
        SendMessageW(h, CB_SETCURSEL, index, 0);
        SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(h));
        Sync();
    }
    int Chosen(const char* name) const {
        return static_cast<int>(SendMessageW(Control(name), CB_GETCURSEL, 0, 0));
    }

    // The device list.
    HWND List() const { return Control("lv_NetDev"); }
    int Rows() const { return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
    int SelectedRow() const {
        return static_cast<int>(
            SendMessageW(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    std::string Cell(int row, int column) const {
        constexpr std::size_t kChars = 256;
        Remote mem(pi_.hProcess, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
        LVITEMW item{};
        item.iSubItem = column;
        item.cchTextMax = kChars;
        item.pszText = reinterpret_cast<LPWSTR>(mem.At(sizeof(LVITEMW)));
        mem.Write(&item, sizeof item);
        const auto n = SendMessageW(List(), LVM_GETITEMTEXTW, row, mem.Param());
        std::wstring text(static_cast<std::size_t>(n), L'\0');
        if (n > 0) mem.Read(text.data(), n * sizeof(wchar_t), sizeof(LVITEMW));
        return Narrow(text);
    }
    // Column 0 is the module's IP, 1 its MAC.
    int RowOf(const std::string& mac) const {
        for (int i = 0; i < Rows(); ++i)
            if (Cell(i, 1) == mac) return i;
        return -1;
    }
    // A left click in the middle of the row.
    // The middle of a row's label, in the list's client coordinates (scrolled into view).
    POINT RowMiddle(int row) const {
        SendMessageW(List(), LVM_ENSUREVISIBLE, row, FALSE);
        Remote mem(pi_.hProcess, sizeof(RECT));
        RECT r{};
        r.left = LVIR_LABEL;
        mem.Write(&r, sizeof r);
        if (!SendMessageW(List(), LVM_GETITEMRECT, row, mem.Param())) Fail("no rectangle of row");
        mem.Read(&r, sizeof r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void ClickRow(int row) const {
        const POINT p = RowMiddle(row);
        const LPARAM at = MAKELPARAM(p.x, p.y);
        PostMessageW(List(), WM_MOUSEMOVE, 0, at);
        PostMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(List(), WM_LBUTTONUP, 0, at);
        Sync();
        if (!WaitUntil([&] { return SelectedRow() == row; }, 3000))
            Fail("clicking row " + std::to_string(row) + " did not select it");
        // The list view selects on the button's press and tells the click (which reads the row)
        // after its own wait for the release: a command sent before that would run first.
        if (!WaitUntil([&] { return Get("mmo_Log").rfind(Text("lang_Ts_ParamHasShew"), 0) == 0; },
                       3000))
            Fail("clicking row " + std::to_string(row) + " did not read it: " + Get("mmo_Log"));
        Sync();
    }

    // A right click on a row, as the mouse gives it (the pointer moved there first, so the
    // popup opens under it); the list view selects the row and asks for its context menu.
    void RightClickRow(int row) const {
        POINT p = RowMiddle(row);
        const LPARAM at = MAKELPARAM(p.x, p.y);
        ClientToScreen(List(), &p);
        SetCursorPos(p.x, p.y);
        PostMessageW(List(), WM_MOUSEMOVE, 0, at);
        PostMessageW(List(), WM_RBUTTONDOWN, MK_RBUTTON, at);
        PostMessageW(List(), WM_RBUTTONUP, 0, at);
    }
    // The popup menu that is open (a window of the system's menu class), its item `name`
    // chosen with the keyboard: down to it (separators are passed over), then Enter.
    void ChoosePopupItem(const char* name) const {
        HWND menu = nullptr;
        if (!WaitUntil([&] { return (menu = TopWindow(Pid(), L"#32768")) != nullptr; }, 5000))
            Fail("no popup menu opened");
        int downs = 0;
        for (const brenik::MenuRow& row : brenik::MainMenus()) {
            if (row.kind != brenik::MenuKind::Item || row.parent == nullptr ||
                std::string_view(row.parent) != "pm_NetDev" || row.extra.hidden)
                continue;
            ++downs;
            if (std::string_view(row.name) == name) break;
        }
        for (int i = 0; i < downs; ++i) {
            PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 1);
            PostMessageW(menu, WM_KEYUP, VK_DOWN, 0xC0000001);
        }
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(menu, WM_KEYUP, VK_RETURN, 0xC0000001);
        if (!WaitUntil([&] { return !IsWindowVisible(menu); }, 5000))
            Fail("the popup menu stayed open");
        Sync();
    }

    // A message box of this program: its text; pressing OK closes it.
    HWND WaitBox(int ms = 5000) const {
        HWND box = nullptr;
        WaitUntil([&] { return (box = TopWindow(Pid(), L"#32770")) != nullptr; }, ms);
        return box;
    }

  private:
    PROCESS_INFORMATION pi_{};
    HWND main_ = nullptr;
};

struct BoxText {
    std::string text;
};
BOOL CALLBACK CollectStatic(HWND h, LPARAM lp) {
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (lstrcmpiW(cls, L"Static") == 0) {
        const std::string t = WindowText(h);
        if (!t.empty()) reinterpret_cast<BoxText*>(lp)->text += t;
    }
    return TRUE;
}
std::string BoxMessage(HWND box) {
    BoxText t;
    EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&t));
    return t.text;
}
void PressOk(HWND box) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
}

std::string Clipboard() {
    std::string text;
    for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = Narrow(p);
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}
void EmptyTheClipboard() {
    for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
    EmptyClipboard();
    CloseClipboard();
}

std::string ReadWholeFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The simulator's state file holds one line per module.
std::string ModuleLine(const std::wstring& stateFile, const std::string& mac) {
    std::istringstream lines(ReadWholeFile(stateFile));
    std::string line;
    while (std::getline(lines, line))
        if (line.find("\"mac\":\"" + mac + "\"") != std::string::npos) return line;
    return {};
}
bool ModuleHas(const std::wstring& stateFile, const std::string& mac,
               const std::vector<std::string>& parts) {
    const std::string line = ModuleLine(stateFile, mac);
    if (line.empty()) return false;
    for (const std::string& p : parts)
        if (line.find(p) == std::string::npos) return false;
    return true;
}
void ExpectModule(const std::wstring& stateFile, const std::string& mac,
                  const std::vector<std::string>& parts, const std::string& what) {
    if (!WaitUntil([&] { return ModuleHas(stateFile, mac, parts); }, 4000))
        Fail(what + ": the module's state is " + ModuleLine(stateFile, mac));
}

const char* const kA1 = "024254000A01";
const char* const kA2 = "024254000A02";
const char* const kC1 = "024254000C01";

std::string Caption(bool chinese) {
    return Text("lang_Main_Title", chinese) + " V5.0.3.8";
}

// ---------------------------------------------------------------- layout at a density

void Settle(const Program& p);
RECT WindowRectOf(HWND h);
void CheckRedrawn(const Program& p, int dpi);
void SwitchTo(const Program& p, bool chinese);

// A control's rectangle in the main window's client coordinates.
brenik::Rect ClientRect(HWND main, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}
std::string Show(const brenik::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}
bool Near(int got, int want) {
    return got >= want - 1 && got <= want + 1;
}

// The size a text takes in a font of the description (a font handle is the program's own, and
// Wine does not pass WM_GETFONT between processes): one line, or broken into lines of at most
// `wrapWidth` pixels when that is given.
SIZE TextExtent(const brenik::FontSpec& spec, int dpi, bool bold, bool underline,
                const std::wstring& text, int wrapWidth = 0) {
    const LOGFONTW lf = brenik::winui::DescribedFont(spec, dpi, bold, underline);
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    if (wrapWidth > 0) {
        RECT r{0, 0, wrapWidth, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        size = {r.right, r.bottom};
    } else {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return size;
}

int TextWidth(const brenik::ControlRow& row, int dpi, const std::wstring& text) {
    return TextExtent(brenik::kMainFont, dpi, row.extra.bold, false, text).cx;
}

// Every control at the description's place times dpi/96 (within a pixel), each at its group's
// place plus its own; click labels sized to their text (only their corner is fixed, and a label
// on a group's frame line follows the group's caption: only its line is), drop-down lists at
// their closed height (the window sets their item height for it); the client area the
// collapsed or expanded window's; no label, button or check box text wider than its control,
// and no group's caption reaching a control on its frame line.
void CheckLayout(const Program& p, int dpi, bool expanded = false) {
    using brenik::ControlKind;
    HWND main = p.Main();
    const auto rows = brenik::MainControls();
    std::vector<brenik::Rect> placed;
    std::string wrong;
    const auto frameLabel = [](std::string_view name) {
        for (const brenik::FrameLabel& f : brenik::FrameLabels())
            if (name == f.label) return true;
        return false;
    };
    for (const brenik::ControlRow& row : rows) {
        brenik::Rect want = brenik::ScaleRect(row.rect, dpi);
        for (std::size_t i = 0; i < placed.size(); ++i)
            if (std::string_view(rows[i].name) == row.parent) {
                want.x += placed[i].x;
                want.y += placed[i].y;
            }
        placed.push_back(want);
        HWND c = p.Control(row.name);
        const brenik::Rect got = ClientRect(main, c);
        const bool sized = row.kind != ControlKind::ClickLabel;
        if (!(frameLabel(row.name) || Near(got.x, want.x)) || !Near(got.y, want.y) ||
            (sized && (!Near(got.width, want.width) || !Near(got.height, want.height))))
            wrong += std::string("\n  ") + row.name + ": " + Show(got) + ", expected " + Show(want);

        if (row.kind != ControlKind::Label && row.kind != ControlKind::ClickLabel &&
            row.kind != ControlKind::Button && row.kind != ControlKind::Check)
            continue;
        const std::wstring text = Widen(WindowText(c));
        if (text.empty()) continue;
        // A check box's text starts after its box and a gap.
        const int room =
            got.width - (row.kind == ControlKind::Check
                             ? brenik::ScalePixels(13, dpi) + brenik::ScalePixels(4, dpi)
                             : 0);
        const int width = TextWidth(row, dpi, text);
        if (width > room)
            wrong += std::string("\n  ") + row.name + ": text \"" + Narrow(text) + "\" is " +
                     std::to_string(width) + " px, the control has room for " +
                     std::to_string(room);
    }
    // A group's caption starts 8 pixels in; what stands on its frame line starts after it.
    for (std::size_t g = 0; g < rows.size(); ++g) {
        if (rows[g].kind != ControlKind::Group) continue;
        const std::wstring caption = Widen(WindowText(p.Control(rows[g].name)));
        if (caption.empty()) continue;
        const brenik::Rect group = ClientRect(main, p.Control(rows[g].name));
        const int captionEnd =
            group.x + brenik::ScalePixels(8, dpi) + TextWidth(rows[g], dpi, caption);
        for (const brenik::ControlRow& row : rows) {
            if (std::string_view(row.parent) != rows[g].name) continue;
            const brenik::Rect got = ClientRect(main, p.Control(row.name));
            if (Near(got.y, group.y) && got.x < captionEnd)
                wrong += std::string("\n  ") + row.name + " at x " + std::to_string(got.x) +
                         " is within the caption \"" + Narrow(caption) + "\" of " + rows[g].name +
                         ", which ends at " + std::to_string(captionEnd);
        }
    }
    RECT client{};
    GetClientRect(main, &client);
    // No window is wider than the screen and its two side frames (the expanded window at 144
    // DPI on a screen 1280 pixels wide).
    const RECT outer = WindowRectOf(main);
    const int clientWidth = std::min<int>(
        brenik::ScalePixels(
            brenik::OuterWidth(brenik::MainExpandGeometry(), expanded) - brenik::kBorderWidth, dpi),
        GetSystemMetrics(SM_CXMAXTRACK) - (outer.right - outer.left - client.right));
    const int clientHeight = brenik::ScalePixels(brenik::kClientHeight, dpi);
    if (client.right != clientWidth || client.bottom != clientHeight)
        wrong += "\n  client area: " + std::to_string(client.right) + "x" +
                 std::to_string(client.bottom) + ", expected " + std::to_string(clientWidth) + "x" +
                 std::to_string(clientHeight);
    Expect(wrong.empty(), "at " + std::to_string(dpi) + " DPI:" + wrong);
}

// The About window as the main window: every control at the description's place times dpi/96
// (the picture by its corner, the bevel a 2-pixel line; the labels and the link fitted to their
// texts, their neighbours moved clear, as the window layer's rule says), the client area
// exactly the description's, and every text within its control: a line within its width, the
// description within its lines.
void CheckAboutLayout(HWND about, int dpi) {
    using brenik::AboutKind;
    const auto rows = brenik::AboutControls();
    std::vector<HWND> controls;
    std::vector<std::wstring> texts;
    std::vector<brenik::Rect> places;
    std::vector<int> widths;
    for (const brenik::AboutRow& row : rows) {
        controls.push_back(Child(about, AboutId(row.name)));
        texts.push_back(Widen(WindowText(controls.back())));
        places.push_back(brenik::ScaleRect(row.rect, dpi));
        widths.push_back(brenik::OneLineText(row.kind)
                             ? TextExtent(brenik::kAboutFont, dpi, false,
                                          row.kind == AboutKind::Link, texts.back())
                                   .cx
                             : 0);
    }
    const std::vector<brenik::Rect> fitted = brenik::FitLabelsOnTheirLines(places, widths);
    std::string wrong;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const brenik::AboutRow& row = rows[i];
        const brenik::Rect got = ClientRect(about, controls[i]);
        brenik::Rect want = fitted[i];
        if (row.kind == AboutKind::Bevel) want.height = 2;
        const bool sized = row.kind != AboutKind::Picture;
        if (!Near(got.x, want.x) || !Near(got.y, want.y) ||
            (sized && (!Near(got.width, want.width) || !Near(got.height, want.height))))
            wrong += std::string("\n  ") + row.name + ": " + Show(got) + ", expected " + Show(want);
        if (!sized || texts[i].empty()) continue;
        const bool wrapped = row.kind == AboutKind::WrappedLabel;
        const SIZE need = TextExtent(brenik::kAboutFont, dpi, false, row.kind == AboutKind::Link,
                                     texts[i], wrapped ? got.width : 0);
        if (need.cx > got.width || (wrapped && need.cy > got.height))
            wrong += std::string("\n  ") + row.name + ": text \"" + Narrow(texts[i]) + "\" needs " +
                     std::to_string(need.cx) + "x" + std::to_string(need.cy) +
                     " px, the control is " + Show(got);
    }
    RECT client{};
    GetClientRect(about, &client);
    const int width = brenik::ScalePixels(brenik::kAboutClientWidth, dpi);
    const int height = brenik::ScalePixels(brenik::kAboutClientHeight, dpi);
    if (client.right != width || client.bottom != height)
        wrong += "\n  About client area: " + std::to_string(client.right) + "x" +
                 std::to_string(client.bottom) + ", expected " + std::to_string(width) + "x" +
                 std::to_string(height);
    Expect(wrong.empty(), "About window at " + std::to_string(dpi) + " DPI:" + wrong);
}

// Opens the About window from the Help menu and waits for it, by its caption in the language.
HWND OpenAbout(Program& p, bool chinese) {
    p.Menu("N17", false);
    HWND about = nullptr;
    WaitUntil(
        [&] {
            return (about = TopWindow(p.Pid(), kAboutClass,
                                      Widen(Text("lang_About_Title", chinese)))) != nullptr;
        },
        5000);
    Expect(about != nullptr, "the About window did not show");
    return about;
}

// Closes the About window with its OK button.
void CloseAbout(Program& p, HWND about) {
    PostMessageW(Child(about, AboutId("btn_About_Yes")), BM_CLICK, 0, 0);
    Expect(WaitUntil([&] { return !IsWindowVisible(about); }, 3000), "About did not close");
    p.Sync();
}

void CheckAboutLayout(Program& p, int dpi, bool chinese) {
    HWND about = OpenAbout(p, chinese);
    CheckAboutLayout(about, dpi);
    CloseAbout(p, about);
}

// The screen's density as this (DPI-aware) process sees it.
int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi;
}

RECT WindowRectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}
std::string Show(const RECT& r) {
    return std::to_string(r.left) + ".." + std::to_string(r.right);
}
bool Expanded(const Program& p) {
    return IsWindowVisible(p.Control("mmo_Hex")) != FALSE;
}

// Expanding keeps the main window on its monitor's work area (moved left as far as needed; a
// window wider than the work area starts at its left edge); collapsing puts it back where it
// was when expanding moved it, and leaves it where the user put it meanwhile.
void CheckExpandPlace(const Program& p) {
    HWND main = p.Main();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    const auto moveTo = [&](int left) {
        SetWindowPos(main, nullptr, left, WindowRectOf(main).top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        p.Sync();
    };
    const RECT collapsed = WindowRectOf(main);
    // The collapsed window 10 pixels from the work area's right edge.
    const int start =
        std::max<int>(work.left, work.right - (collapsed.right - collapsed.left) - 10);
    moveTo(start);
    p.Press("btn_More");
    const RECT expanded = WindowRectOf(main);
    const int width = expanded.right - expanded.left, workWidth = work.right - work.left;
    Expect(width <= workWidth ? expanded.left >= work.left && expanded.right <= work.right
                              : expanded.left == work.left - (width - workWidth) / 2,
           "expanded to " + Show(expanded) + " on a work area of " + Show(work));
    p.Press("btn_More");
    ExpectEq(std::to_string(WindowRectOf(main).left), std::to_string(start),
             "left edge after collapsing");
    p.Press("btn_More");
    moveTo(work.left + 5);
    p.Press("btn_More");
    ExpectEq(std::to_string(WindowRectOf(main).left), std::to_string(work.left + 5),
             "left edge after collapsing a window the user moved");
}

// The window started on a screen of `dpi` (the system's density, which the caller set): its
// layout in English; after each switch of the language, both ways, collapsed and expanded,
// every caption fits and is drawn whole; the About window in both languages; the expand switch
// keeps the window on the screen. Then closed by Quit.
int Layout(const std::wstring& exe, int dpi) {
    const std::string at = " at " + std::to_string(dpi) + " DPI";
    Step("layout" + at);
    Expect(ScreenDpi() == dpi, "the screen has " + std::to_string(ScreenDpi()) + " DPI");
    Program p(exe);
    p.WaitMain(Widen(Caption(false)));
    LoadLanguageFile(exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"QeltLang.txt");
    CheckLayout(p, dpi);
    CheckAboutLayout(p, dpi, false);
    struct Switch {
        bool expanded, chinese;
    } switches[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const Switch& sw : switches) {
        Step(std::string("layout") + at + " after a switch to " +
             (sw.chinese ? "Chinese" : "English") + (sw.expanded ? ", expanded" : ", collapsed"));
        if (Expanded(p) != sw.expanded) p.Press("btn_More");
        SwitchTo(p, sw.chinese);
        CheckLayout(p, dpi, sw.expanded);
        CheckRedrawn(p, dpi);
        if (sw.chinese && !sw.expanded) CheckAboutLayout(p, dpi, true);
    }
    p.Press("btn_More");
    Step("the expand switch keeps the window on the screen" + at);
    CheckExpandPlace(p);
    p.Menu("N1", false);
    Expect(p.Exit(15000) == 0, "the program did not end after Quit");
    std::puts("window_driver layout: passed");
    return 0;
}

// ---------------------------------------------------------------- the end-to-end set

int EndToEnd(const std::wstring& exe, const std::wstring& stateA, const std::wstring& stateC,
             const std::wstring& stateSerial, const std::string& port) {
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);

    Step("start: caption, language file, a file dropped on the program");
    // Explorer starts the program with the file dropped on it: the window starts and its log
    // names the word it does not use.
    Program first(exe, L"C:\\users\\Public\\plan.csv");
    HWND main = first.WaitMain(Widen("Brenik-Tavrix-Setup V5.0.3.8"));
    ExpectEq(WindowText(main), "Brenik-Tavrix-Setup V5.0.3.8", "caption");
    Expect(
        first.Get("mmo_Log").find(
            "Not used from the command line: \"C:\\users\\Public\\plan.csv\"") != std::string::npos,
        "the log does not name the dropped file: " + first.Get("mmo_Log"));
    Expect(GetFileAttributesW((folder + L"QeltLang.txt").c_str()) != INVALID_FILE_ATTRIBUTES,
           "no QeltLang.txt beside the program");
    LoadLanguageFile(folder + L"QeltLang.txt");
    ExpectEq(first.Get("cbb_SelectCom"), port, "the stored serial port is the list's first item");

    Step("layout at 96 DPI");
    CheckLayout(first, 96);
    CheckAboutLayout(first, 96, false);

    Step("--version answers in a message box");
    {
        Program version(exe, L"--version");
        HWND box = version.WaitBox(20000);
        Expect(box != nullptr, "no message box for --version");
        const std::string said = BoxMessage(box);
        Expect(said.find("brenik-setup 5.0.3.8") != std::string::npos, "--version said " + said);
        PressOk(box);
        Expect(version.Exit(10000) == 0, "--version did not end with status 0");
    }

    Step("guard: a second start restores the first and ends");
    ShowWindow(main, SW_MINIMIZE);
    first.Sync();
    Expect(IsIconic(main), "the first copy did not minimise");
    {
        Program second(exe);
        // Watched for a main window of its own until it ends.
        bool window = false;
        WaitUntil(
            [&] {
                window = window || TopWindow(second.Pid(), kMainClass, {}, false) != nullptr;
                return !second.Running();
            },
            20000);
        const long code = second.Exit(0);
        Expect(code == 0, "the second copy's exit status is " + std::to_string(code));
        Expect(!window, "the second copy made a main window");
    }
    Expect(WaitUntil([&] { return !IsIconic(main); }, 3000), "the first copy was not restored");
    Expect(WaitUntil([&] { return GetForegroundWindow() == main; }, 3000),
           "the first copy is not in front");
    Expect(first.Running(), "the first copy ended");

    Step("search on two segments");
    first.Menu("N7");
    Expect(WaitUntil([&] { return first.Rows() >= 3; }, 6000),
           "rows after the search: " + std::to_string(first.Rows()));
    Sleep(300);
    ExpectEq(std::to_string(first.Rows()), "3", "rows");
    ExpectEq(first.Cell(first.RowOf(kA1), 0), "10.71.1.100", "A1's IP");
    ExpectEq(first.Cell(first.RowOf(kA2), 0), "10.71.1.101", "A2's IP");
    ExpectEq(first.Cell(first.RowOf(kC1), 0), "10.72.1.100", "C1's IP");
    ExpectEq(first.Cell(0, 2), "4.13", "version column");
    const std::string shown = Text("lang_Ts_ParamHasShew") + Text("lang_Ts_ParamHasShew_Net");
    ExpectEq(Lf(first.Get("mmo_Log")), shown, "log after the search");
    ExpectEq(std::to_string(first.SelectedRow()), "0", "the first reply's row is selected");
    const std::string hex = Lf(first.Get("mmo_Hex"));
    Expect(hex.find("10.71.1.1\xe2\x86\x92"
                    "255.255.255.255") != std::string::npos &&
               hex.find("10.72.1.1\xe2\x86\x92"
                        "255.255.255.255") != std::string::npos,
           "the search was not sent on both segments: " + hex);
    Expect(hex.find("10.72.1.1\xe2\x86\x90"
                    "10.72.1.100") != std::string::npos,
           "C1's reply is not in the data view");

    Step("copy every MAC from the popup");
    EmptyTheClipboard();
    first.Menu("CopeAllMac");
    ExpectEq(Clipboard(), first.Cell(0, 1) + "\r\n" + first.Cell(1, 1) + "\r\n" + first.Cell(2, 1),
             "clipboard");

    Step("refresh the local addresses");
    first.Menu("N6");
    {
        const std::string log = Lf(first.Get("mmo_Log"));
        Expect(log.rfind(Lf(Text("lang_Ts_LocalIpF5_1")) + "\n", 0) == 0 &&
                   log.find("\n10.71.1.1\n") != std::string::npos &&
                   log.find("\n10.72.1.1\n") != std::string::npos,
               "log after Refresh Local IP: " + log);
    }

    Step("the expand switch");
    {
        RECT before{}, after{}, back{};
        GetWindowRect(main, &before);
        Expect(!IsWindowVisible(first.Control("mmo_Hex")), "the data view shows at start");
        first.Press("btn_More");
        GetWindowRect(main, &after);
        Expect(IsWindowVisible(first.Control("mmo_Hex")), "the data view is not shown");
        ExpectEq(std::to_string(after.right - after.left - (before.right - before.left)), "240",
                 "width added by the expand switch");
        first.Press("btn_More");
        GetWindowRect(main, &back);
        Expect(!IsWindowVisible(first.Control("mmo_Hex")), "the data view still shows");
        ExpectEq(std::to_string(back.right - back.left), std::to_string(before.right - before.left),
                 "width after the switch twice");
    }

    Step("a row clicked shows its module");
    first.Set("mmo_Log", "");
    first.ClickRow(first.RowOf(kC1));
    ExpectEq(Lf(first.Get("mmo_Log")), shown, "log after a click");
    ExpectEq(first.Get("edt_ModuleIP"), "10.72.1.100", "module IP of the row clicked");

    const auto setOk = [](const std::string& mac) {
        return Text("lang_Ts_NetSetOk1") + mac + Text("lang_Ts_NetSetOk2");
    };
    Step("set on segment 0");
    first.ClickRow(first.RowOf(kA2));
    first.Set("edt_DePort", "4321");
    first.Set("edt_BaudRate", "9600");
    first.Press("btn_NetSet");
    ExpectEq(Lf(first.Get("mmo_Log")), setOk(kA2), "log after the set");
    ExpectModule(stateA, kA2, {"\"baud_rate\":9600", "\"dest_port\":4321"}, "A2 after the set");
    ExpectModule(stateA, kA1, {"\"dest_port\":8234"}, "A1 untouched");

    Step("set on segment 1");
    first.ClickRow(first.RowOf(kC1));
    first.Set("edt_DePort", "4200");
    first.Press("btn_NetSet");
    ExpectEq(Lf(first.Get("mmo_Log")), setOk(kC1), "log after the set");
    ExpectModule(stateC, kC1, {"\"dest_port\":4200"}, "C1 after the set");

    Step("factory reset from the list's popup");
    first.ClickRow(first.RowOf(kA2));
    first.Menu("NetDefault");
    ExpectEq(first.Get("edt_DePort"), "8234", "the form after the reset");
    ExpectEq(Lf(first.Get("mmo_Log")), setOk(kA2), "log after the reset");
    ExpectModule(stateA, kA2, {"\"baud_rate\":115200", "\"dest_port\":8234"}, "A2 after the reset");

    Step("copy the MAC from the popup");
    EmptyTheClipboard();
    first.Menu("CopyTheMac");
    ExpectEq(Clipboard(), kA2, "clipboard");

    Step("factory reset from the popup a right click opens");
    first.Set("edt_DePort", "4444");  // a set instead of the reset would send this
    first.RightClickRow(first.RowOf(kC1));
    first.ChoosePopupItem("NetDefault");
    Expect(WaitUntil([&] { return Lf(first.Get("mmo_Log")) == setOk(kC1); }, 6000),
           "log after the reset: " + first.Get("mmo_Log"));
    ExpectEq(first.Get("edt_DePort"), "8234", "the form after the reset");
    ExpectModule(stateC, kC1, {"\"dest_port\":8234"}, "C1 after the reset");

    Step("serial set");
    first.Set("edt_DePort", "5555");
    first.Set("edt_ModuleIP", "10.9.8.7");
    first.Press("btn_ComSet");
    ExpectEq(Lf(first.Get("mmo_Log")), Text("lang_Ts_Doing") + "\n" + Text("lang_Ts_ComSetOk"),
             "log after the serial set");
    {
        const std::string state = ReadWholeFile(stateSerial);
        Expect(state.find("\"dest_port\":5555") != std::string::npos &&
                   state.find("\"module_ip\":\"10.9.8.7\"") != std::string::npos,
               "the serial module did not take the set: " + state);
    }

    Step("serial read");
    first.Menu("N14");  // the defaults first, so that the read shows
    ExpectEq(first.Get("edt_DePort"), "8234", "defaults loaded");
    first.Press("btn_ComRead");
    ExpectEq(first.Get("edt_DePort"), "5555", "dest port read over the serial line");
    ExpectEq(first.Get("edt_ModuleIP"), "10.9.8.7", "module IP read over the serial line");
    const std::string comHex = Lf(first.Get("mmo_Hex"));
    Expect(comHex.find("55 BC") != std::string::npos, "the read request is not shown: " + comHex);

    Step("copy the data view");
    EmptyTheClipboard();
    first.ClickLabel("lbl_HexCopy");
    first.Sync();
    Expect(WaitUntil([&] { return !Clipboard().empty(); }, 3000), "nothing on the clipboard");
    ExpectEq(Lf(Clipboard()), comHex, "clipboard");

    Step("a help label's box");
    first.ClickLabel("lbl_Param");
    HWND box = first.WaitBox();
    Expect(box != nullptr, "no message box");
    ExpectEq(Lf(BoxMessage(box)), Lf(Text("lang_Hint_Param")), "help text");
    PressOk(box);
    first.Sync();

    Step("About window");
    HWND about = OpenAbout(first, false);
    ExpectEq(WindowText(Child(about, AboutId("lbl_version"))), " V5.0.3.8", "version label");
    CloseAbout(first, about);

    Step("language switch");
    first.Menu("English2");
    ExpectEq(first.Get("btn_NetScan"), Text("lang_btn_NetScan", true), "search button in Chinese");
    ExpectEq(WindowText(main), Caption(true), "caption after the switch");
    CheckLayout(first, 96);
    {
        const std::string ini = ReadWholeFile(folder + L"QeltCfg.ini");
        Expect(ini.find("Language=1") != std::string::npos,
               "the language was not saved at once: " + ini);
    }
    first.Menu("English2");
    ExpectEq(first.Get("btn_NetScan"), Text("lang_btn_NetScan"), "search button in English");

    Step("quit saves the settings beside the program");
    first.Set("edt_ModulePort", "4567");
    first.Choose("cbb_P", 2);
    first.Menu("N1", false);
    const long code = first.Exit(15000);
    Expect(code == 0, "exit status after Quit: " + std::to_string(code));
    const std::string ini = ReadWholeFile(folder + L"QeltCfg.ini");
    Expect(ini.find("ModulePort=4567") != std::string::npos &&
               ini.find("P=2") != std::string::npos &&
               ini.find("LocalCom=" + port) != std::string::npos,
           "settings after Quit: " + ini);
    std::puts("window_driver e2e: passed");
    return 0;
}

// ---------------------------------------------------------------- keys and closings

// Keys as the keyboard gives them, to the window that has the focus.
void Keys(std::initializer_list<WORD> keys) {
    for (WORD key : keys) {
        INPUT in[2]{};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wVk = in[1].ki.wVk = key;
        in[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
        Sleep(50);
    }
}

// The window of the program's thread that has the keyboard focus.
HWND FocusOf(const Program& p) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(p.Main(), nullptr), &info);
    return info.hwndFocus;
}
std::string ClassOf(HWND h) {
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return Narrow(name);
}

// Esc never closes the main window, wherever the focus is; the About window and message boxes
// close with it as dialogs do.
void CheckEsc(const std::wstring& exe) {
    Program p(exe);
    HWND main = p.WaitMain(Widen(Caption(false)));
    const auto inFront = [&](HWND h) {
        SetForegroundWindow(h);
        WaitUntil([&] { return GetForegroundWindow() == h; }, 2000);
    };
    const auto stillThere = [&](const std::string& where) {
        Sleep(300);
        Expect(p.Running() && IsWindow(main),
               "Esc with the focus " + where + " closed the main window");
        Settle(p);
        Expect(IsWindowVisible(main), "Esc with the focus " + where + " hid the main window");
    };
    struct Row {
        const char* where;
        std::function<void()> focus;
        const char* focusClass;  // what has the focus then
    } rows[] = {
        {"in the log after a button", [&] { p.Press("btn_More"); }, "Edit"},
        {"in the data view",
         [&] {
             PostMessageW(p.Control("mmo_Hex"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             PostMessageW(p.Control("mmo_Hex"), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
             p.Press("btn_More");  // collapsed again: the focus goes back to the log
             p.Press("btn_More");
             PostMessageW(p.Control("mmo_Hex"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             PostMessageW(p.Control("mmo_Hex"), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
             p.Sync();
         },
         "Edit"},
        {"in a number field",
         [&] {
             PostMessageW(p.Control("edt_ModuleIP"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             PostMessageW(p.Control("edt_ModuleIP"), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
             p.Sync();
         },
         "Edit"},
        {"on the device list",
         [&] {
             // A click on the empty list: it takes the focus on the button's press.
             PostMessageW(p.List(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 40));
             PostMessageW(p.List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
             PostMessageW(p.List(), WM_LBUTTONUP, 0, MAKELPARAM(20, 40));
             p.Sync();
         },
         "SysListView32"},
        {"on a button",
         [&] {
             for (int i = 0; i < 40 && ClassOf(FocusOf(p)) != "Button"; ++i) {
                 Keys({VK_TAB});
                 p.Sync();
             }
         },
         "Button"},
    };
    for (const Row& r : rows) {
        Step(std::string("Esc with the focus ") + r.where);
        inFront(main);
        r.focus();
        WaitUntil([&] { return ClassOf(FocusOf(p)) == r.focusClass; }, 2000);
        ExpectEq(ClassOf(FocusOf(p)), r.focusClass, "the control with the focus");
        Keys({VK_ESCAPE});
        stillThere(r.where);
    }
    Step("Esc closing the main menu");
    inFront(main);
    Keys({VK_F10, VK_DOWN, VK_ESCAPE, VK_ESCAPE, VK_ESCAPE});
    stillThere("in the main menu");
    Step("Esc closes the About window and a message box");
    HWND about = OpenAbout(p, false);
    inFront(about);
    Keys({VK_ESCAPE});
    Expect(WaitUntil([&] { return !IsWindowVisible(about); }, 3000), "Esc left About open");
    p.ClickLabel("lbl_Param");
    HWND box = p.WaitBox();
    Expect(box != nullptr, "no message box");
    inFront(box);
    Keys({VK_ESCAPE});
    Expect(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 3000),
           "Esc left the message box open");
    stillThere("in a message box");
    p.Menu("N1", false);
    Expect(p.Exit(15000) == 0, "the program did not end after Quit");
}

// However the window is closed from outside (WM_CLOSE, taskkill, the end of the session), after
// the port list was opened and a port chosen, the settings keep the port chosen.
void CheckClosings(const std::wstring& exe) {
    const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
    const std::wstring ini = folder + L"QeltCfg.ini";
    struct Row {
        const char* how;
        std::function<void(Program&)> close;
    } rows[] = {
        {"WM_CLOSE", [](Program& p) { PostMessageW(p.Main(), WM_CLOSE, 0, 0); }},
        {"taskkill /IM",
         [](Program&) {
             wchar_t line[] = L"taskkill.exe /IM brenik-setup.exe";
             STARTUPINFOW si{};
             si.cb = sizeof si;
             PROCESS_INFORMATION pi{};
             Expect(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                   nullptr, nullptr, &si, &pi) != 0,
                    "cannot start taskkill");
             WaitForSingleObject(pi.hProcess, 20000);
             CloseHandle(pi.hThread);
             CloseHandle(pi.hProcess);
         }},
        {"the end of the session",
         [](Program& p) {
             DWORD_PTR answer = 0;
             Expect(SendMessageTimeoutW(p.Main(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000,
                                        &answer) != 0 &&
                        answer != 0,
                    "the window refused the end of the session");
             SendMessageTimeoutW(p.Main(), WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &answer);
             // The system ends the process after WM_ENDSESSION.
             TerminateProcess(p.Process(), 0);
         }},
    };
    for (const Row& r : rows) {
        Step(std::string("closed by ") + r.how + " after the port list was opened");
        {
            std::ofstream(std::filesystem::path(ini), std::ios::binary)
                << "[System]\r\nLanguage=0\r\nLocalCom=COM77\r\n";
        }
        Program p(exe);
        p.WaitMain(Widen(Caption(false)));
        HWND combo = p.Control("cbb_SelectCom");
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        p.Sync();
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        Expect(count > 0, "the port list is empty after it was opened");
        SendMessageW(combo, CB_SETCURSEL, count - 1, 0);
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        p.Sync();
        const std::string chosen = p.Get("cbb_SelectCom");
        Expect(!chosen.empty() && chosen != "COM77", "no other port chosen: \"" + chosen + "\"");
        r.close(p);
        Expect(WaitUntil([&] { return !p.Running(); }, 15000), "the program did not end");
        const std::string saved = ReadWholeFile(ini);
        Expect(saved.find("LocalCom=" + chosen + "\r\n") != std::string::npos,
               "settings after the close: " + saved);
    }
}

int Closing(const std::wstring& exe) {
    // The pointer away from the windows, so that no hint covers a control.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    LoadLanguageFile(exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"QeltLang.txt");
    CheckEsc(exe);
    CheckClosings(exe);
    std::puts("window_driver closing: passed");
    return 0;
}

// ---------------------------------------------------------------- floods

// Cue files shared with the script that sends the datagrams (a folder both see).
void Cue(const std::wstring& folder, const wchar_t* name) {
    std::ofstream(std::filesystem::path(folder + name)) << "1\n";
}
void AwaitCue(const std::wstring& folder, const wchar_t* name, int ms) {
    const std::wstring path = folder + name;
    // Looked at every 2 ms: the moment it appears is the moment measured from.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (std::chrono::steady_clock::now() > end)
            Fail("no cue " + Narrow(name) + " from the script");
        Sleep(2);
    }
}

double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// A left click of the mouse on the middle of `control`, as the user's hand gives it: input
// of the system's own queue, not a posted message. Returns how long the window took to show its
// effect (`done`), or -1 after `ms`.
double ClickAndTime(HWND control, const std::function<bool()>& done, int ms) {
    RECT r{};
    GetWindowRect(control, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    const auto start = std::chrono::steady_clock::now();
    SendInput(2, in, sizeof(INPUT));
    const auto end = start + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return -1;
        Sleep(1);
    }
    return MsSince(start);
}

int OuterWidth(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r.right - r.left;
}

// "Show Expand functions" clicked: the time until the window's width changed.
double ClickMore(const Program& p, int ms) {
    const int before = OuterWidth(p.Main());
    return ClickAndTime(
        p.Control("btn_More"), [&] { return OuterWidth(p.Main()) != before; }, ms);
}

void Figure(const char* what, double ms) {
    if (ms < 0)
        std::printf("figure: %-58s no answer\n", what);
    else
        std::printf("figure: %-58s %8.0f ms\n", what, ms);
    std::fflush(stdout);
}

// The window under floods of datagrams: a burst of N search replies, each from another MAC,
// then a serial read on a silent port while replies keep coming as fast as one host sends
// them. The script sends the datagrams on the cues of CUES. Checks that the window lists every
// module, takes a click and ends the serial wait with its timeout line while flooded, and
// prints the times as figures.
int Floods(const std::wstring& exe, std::wstring cues, int n) {
    if (!cues.empty() && cues.back() != L'\\' && cues.back() != L'/') cues += L'\\';
    Step("start");
    Program p(exe);
    p.WaitMain(Widen("Brenik-Tavrix-Setup V5.0.3.8"));
    LoadLanguageFile(exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"QeltLang.txt");
    // The first click once the window takes input (the desktop may still be settling).
    bool taken = false;
    for (int attempt = 0; attempt < 5 && !taken; ++attempt) taken = ClickMore(p, 3000) >= 0;
    Expect(taken, "a click on btn_More without a flood did nothing");
    Figure("no flood: a click answered", ClickMore(p, 10000));
    {
        const auto start = std::chrono::steady_clock::now();
        p.Press("btn_ComRead");
        Figure("no flood: the serial read (its wait is 2000 ms) took", MsSince(start));
    }

    Step("a burst of " + std::to_string(n) + " replies, each from another module");
    Cue(cues, L"burst.go");
    AwaitCue(cues, L"burst.done", 120000);
    const auto burstEnd = std::chrono::steady_clock::now();
    const double answer = ClickMore(p, 900000);
    Figure("burst: a click answered, after the burst's end", answer);
    Expect(answer >= 0, "the click after the burst was never taken");
    Expect(WaitUntil([&] { return p.Rows() >= n; }, 900000),
           "rows after the burst: " + std::to_string(p.Rows()));
    Figure("burst: every module listed, after the burst's end", MsSince(burstEnd));
    ExpectEq(std::to_string(p.Rows()), std::to_string(n), "rows after the burst");
    {
        char mac[16];
        std::snprintf(mac, sizeof mac, "0200%08X", static_cast<unsigned>(n - 1));
        ExpectEq(p.Cell(n - 1, 1), mac, "the last module's MAC");
    }
    Expect(ClickMore(p, 900000) >= 0, "the window did not collapse again");

    Step("a serial read on a silent module during a flood");
    Cue(cues, L"flood.go");
    AwaitCue(cues, L"flood.on", 30000);
    double command = -1;
    std::thread reader([&] {
        const auto start = std::chrono::steady_clock::now();
        DWORD_PTR r = 0;
        if (SendMessageTimeoutW(p.Control("btn_ComRead"), BM_CLICK, 0, 0, SMTO_NORMAL, 900000, &r))
            command = MsSince(start);
    });
    Sleep(700);
    const double during = ClickMore(p, 900000);
    reader.join();
    Figure("flood: a click during the serial wait answered", during);
    Figure("flood: the serial read (its wait is 2000 ms) took", command);
    Expect(command >= 0, "the serial read did not end");
    Expect(during >= 0, "the click during the serial wait was never taken");
    const std::string timeout = Text("lang_Ts_ComRcvTimeOut");
    Expect(WaitUntil([&] { return p.Get("mmo_Log").find(timeout) != std::string::npos; }, 5000),
           "no timeout line after the serial read: " + p.Get("mmo_Log"));
    Cue(cues, L"flood.stop");
    AwaitCue(cues, L"flood.off", 30000);

    Step("quit");
    p.Sync();
    p.Menu("N1", false);
    Expect(p.Exit(900000) == 0, "the program did not end after Quit");
    std::puts("window_driver floods: passed");
    return 0;
}

// ---------------------------------------------------------------- pictures

// What the screen shows of `r` (screen coordinates): 32-bit pixels, top row first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> data;
    bool operator==(const Pixels&) const = default;
};
Pixels ScreenPixels(RECT r) {
    // Only what is on the screen (a window wider than the screen is cut at its edge).
    const RECT screenRect{
        GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
        GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    IntersectRect(&r, &r, &screenRect);
    Pixels px;
    px.width = r.right - r.left;
    px.height = r.bottom - r.top;
    if (px.width <= 0 || px.height <= 0) return px;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = px.width;
    bi.bmiHeader.biHeight = -px.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, px.width, px.height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    px.data.assign(first, first + static_cast<std::size_t>(px.width) * px.height);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return px;
}

// Waits until the window has painted what it was asked to (paints come when its queue is empty).
void Settle(const Program& p) {
    p.Sync();
    Sleep(300);
    p.Sync();
}

// What the screen shows of the main window's captions (the group frames' caption lines, labels,
// buttons, check boxes) is what a full repaint draws: a change (a language switch, the expand
// switch) left no caption half drawn or drawn over. The edits are left out: a caret blinks there.
void CheckRedrawn(const Program& p, int dpi) {
    using brenik::ControlKind;
    HWND main = p.Main();
    const int captionHeight = TextExtent(brenik::kMainFont, dpi, false, false, L"Ag").cy;
    struct Part {
        const char* name;
        RECT r;
        Pixels shown;
    };
    std::vector<Part> parts;
    for (const brenik::ControlRow& row : brenik::MainControls()) {
        HWND c = p.Control(row.name);
        if (!IsWindowVisible(c)) continue;
        RECT r{};
        GetWindowRect(c, &r);
        switch (row.kind) {
            case ControlKind::Group:
                r.bottom = std::min(r.bottom, r.top + captionHeight + 2);
                break;
            case ControlKind::Label:
            case ControlKind::ClickLabel:
            case ControlKind::Button:
            case ControlKind::Check:
                break;
            default:
                continue;
        }
        parts.push_back({row.name, r, {}});
    }
    Settle(p);
    for (Part& part : parts) part.shown = ScreenPixels(part.r);
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    Settle(p);
    std::string wrong;
    for (const Part& part : parts)
        if (!(ScreenPixels(part.r) == part.shown)) wrong += std::string(" ") + part.name;
    Expect(wrong.empty(), "drawn otherwise than a full repaint draws it:" + wrong);
}

// The window's rectangle as the screen shows it, as a 32-bit BMP file (top row first).
void SaveShot(HWND h, const std::wstring& path) {
    SetForegroundWindow(h);
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    Sleep(300);
    RECT r{};
    GetWindowRect(h, &r);
    const Pixels px = ScreenPixels(r);
    const DWORD size = static_cast<DWORD>(px.data.size() * sizeof(std::uint32_t));
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof(BITMAPINFOHEADER);
    fh.bfSize = fh.bfOffBits + size;
    BITMAPINFOHEADER bh{};
    bh.biSize = sizeof bh;
    bh.biWidth = px.width;
    bh.biHeight = -px.height;
    bh.biPlanes = 1;
    bh.biBitCount = 32;
    bh.biCompression = BI_RGB;
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char*>(&bh), sizeof bh);
    out.write(reinterpret_cast<const char*>(px.data.data()), size);
    Expect(out.good(), "cannot write " + Narrow(path));
    std::printf("picture: %s\n", Narrow(path).c_str());
}

// The language switched from the menu, checked by a button's caption.
void SwitchTo(const Program& p, bool chinese) {
    if (p.Get("btn_NetScan") != Text("lang_btn_NetScan", chinese)) p.Menu("English2");
    ExpectEq(p.Get("btn_NetScan"), Text("lang_btn_NetScan", chinese), "language");
    ExpectEq(WindowText(p.Main()), Caption(chinese), "caption");
}

// The pictures a user sees at the screen's density, as they come: each window in each language,
// the main window collapsed and expanded, and the language switched both ways in both states
// (as taken, without a repaint first: what a switch leaves is what the picture shows).
int Shots(const std::wstring& exe, std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    const std::wstring dpi = std::to_wstring(ScreenDpi());
    // The pointer away from the windows, so that no hint covers a control.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    Program p(exe);
    p.WaitMain(Widen(Caption(false)));
    LoadLanguageFile(exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"QeltLang.txt");
    int n = 0;
    const auto shot = [&](HWND h, const std::wstring& what) {
        Settle(p);
        wchar_t number[8];
        swprintf(number, 8, L"%02d", ++n);
        SaveShot(h, folder + dpi + L"dpi-" + number + L"-" + what + L".bmp");
    };
    const auto windows = [&](bool chinese) {
        const std::wstring lang = chinese ? L"zh" : L"en";
        HWND about = OpenAbout(p, chinese);
        shot(about, L"about-" + lang);
        CloseAbout(p, about);
        p.ClickLabel("lbl_ComSet");
        HWND box = p.WaitBox();
        Expect(box != nullptr, "no help box");
        shot(box, L"help-box-" + lang);
        PressOk(box);
        p.Sync();
    };
    Step("pictures at " + Narrow(dpi) + " DPI");
    shot(p.Main(), L"main-en");
    p.Press("btn_More");
    shot(p.Main(), L"main-en-expanded");
    SwitchTo(p, true);
    shot(p.Main(), L"main-zh-expanded-after-switch");
    p.Press("btn_More");
    shot(p.Main(), L"main-zh-collapsed");
    windows(true);
    SwitchTo(p, false);
    shot(p.Main(), L"main-en-after-switch");
    windows(false);
    SwitchTo(p, true);
    shot(p.Main(), L"main-zh-after-switch");
    p.Press("btn_More");
    SwitchTo(p, false);
    shot(p.Main(), L"main-en-expanded-after-switch");
    p.Press("btn_More");
    p.Menu("N1", false);
    Expect(p.Exit(15000) == 0, "the program did not end after Quit");
    return 0;
}

// ---------------------------------------------------------------- starts together

// Five copies started at once, `rounds` times, the settings beside the program naming a module
// IP: one copy keeps running with its window, the others end with status 0 (having brought it
// forward), and after the one window closed the settings still name that IP.
int Together(const std::wstring& exe, int rounds) {
    const std::filesystem::path settings(exe.substr(0, exe.find_last_of(L"\\/") + 1) +
                                         L"QeltCfg.ini");
    const std::string kIp = "ModuleIP=10.9.9.9";
    for (int round = 1; round <= rounds; ++round) {
        Step("five starts at once, round " + std::to_string(round));
        {
            std::ifstream in(settings, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::string ini = text.str();
            const std::size_t at = ini.find("ModuleIP=");
            if (at == std::string::npos)
                ini += "\r\n[Param]\r\n" + kIp + "\r\n";
            else
                ini.replace(at, ini.find_first_of("\r\n", at) - at, kIp);
            std::ofstream(settings, std::ios::binary) << ini;
        }
        std::vector<std::unique_ptr<Program>> copies;
        for (int i = 0; i < 5; ++i) copies.push_back(std::make_unique<Program>(exe));
        const auto ended = [&] {
            int n = 0;
            for (const auto& c : copies) n += c->Running() ? 0 : 1;
            return n;
        };
        WaitUntil([&] { return ended() >= 4; }, 60000);
        Sleep(500);
        Program* running = nullptr;
        for (const auto& c : copies) {
            if (c->Running()) {
                Expect(running == nullptr, std::to_string(5 - ended()) + " copies run");
                running = c.get();
            } else {
                const long code = c->Exit(0);
                Expect(code == 0, "a later copy ended with " + std::to_string(code));
            }
        }
        Expect(running != nullptr, "no copy runs");
        HWND main = nullptr;
        WaitUntil([&] { return (main = TopWindow(running->Pid(), kMainClass)) != nullptr; }, 30000);
        Expect(main != nullptr, "the running copy shows no main window");
        PostMessageW(main, WM_CLOSE, 0, 0);
        Expect(running->Exit(20000) == 0, "the running copy did not end after WM_CLOSE");
        std::ifstream in(settings, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Expect(text.str().find(kIp + "\r\n") != std::string::npos,
               "the settings lost " + kIp + ":\n" + text.str());
    }
    std::puts("window_driver together: passed");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Rectangles in the screen's pixels, as the (DPI-aware) window has them.
    SetProcessDPIAware();
    std::vector<std::wstring> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == L"layout") return Layout(a[1], std::stoi(a[2]));
    if (a.size() == 6 && a[0] == L"e2e") return EndToEnd(a[1], a[2], a[3], a[4], Narrow(a[5]));
    if (a.size() == 3 && a[0] == L"shots") return Shots(a[1], a[2]);
    if (a.size() == 3 && a[0] == L"together") return Together(a[1], std::stoi(a[2]));
    if (a.size() == 2 && a[0] == L"closing") return Closing(a[1]);
    if (a.size() == 4 && a[0] == L"floods") return Floods(a[1], a[2], std::stoi(a[3]));
    std::fputs(
        "usage: window_driver e2e PROGRAM A_STATE C_STATE SERIAL_STATE PORT\n"
        "       window_driver layout PROGRAM DPI\n"
        "       window_driver shots PROGRAM FOLDER\n"
        "       window_driver together PROGRAM ROUNDS\n"
        "       window_driver closing PROGRAM\n"
        "       window_driver floods PROGRAM CUES N\n",
        stderr);
    return 2;
}
