// The second yardstick of the Windows start-up benchmark: the main window's menus and controls
// made from the window description, with their built-in English texts and list columns, in the
// description's fonts and at the screen's density, collapsed as every start is, and nothing
// else: no language file, settings, port list, sockets, serial component, presenter, hints or
// log text. Between the minimal window and this one lies what the system takes for the
// controls themselves; between this one and brenik-setup.exe, what the program does at start-up.
//
// The controls are made as the window makes them: the same classes and styles (the window's own
// table, winui/control_class.h), fonts, places, label widths, list columns and frame order. It
// runs until its window is closed.
#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.h"
#include "present/texts.h"
#include "window/description.h"
#include "window/dpi_scale.h"
#include "window/main_control.h"
#include "winui/control_class.h"
#include "winui/control_ids.h"
#include "winui/font_spec.h"

namespace {

using namespace brenik;

constexpr wchar_t kClass[] = L"BrenikStartupDescribed";
// A caption, system menu and minimize box, but no sizing border or maximize box.
// AdjustWindowRectEx below is given this same style and ex-style, so the outer size it computes
// fits the window that is actually created.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

// Converts UTF-8 to UTF-16 in two calls. The first call has no buffer and returns the count of
// wide characters needed; the second fills a string of exactly that size. Empty input returns an
// empty string without calling the API.
std::wstring Wide(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Linear search by name. It returns the position of the first row with that name, or -1 when no
// row has it; callers treat -1 as no parent, or skip the pair.
int RowIndex(std::span<const ControlRow> rows, std::string_view name) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (name == rows[i].name) return static_cast<int>(i);
    return -1;
}

// Measures the width in pixels of text drawn in font. The font is selected into the window's DC
// only for the measurement, and the previous object is restored before the DC is released. Returns
// 0 if the measurement fails, because size starts zeroed.
int TextWidth(HWND window, HFONT font, const std::wstring& text) {
    SIZE size{0, 0};
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

// Closing the window destroys it through DefWindowProcW, and WM_DESTROY then ends the message loop
// in wWinMain.
LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// The menu bar with every item's English text.
HMENU Menus(const Texts& texts) {
    // Rows are handled in description order, so a parent must come before its children. Until its
    // own row has been handled, a parent's entry in menus is still null.
    HMENU bar = CreateMenu();
    const auto rows = MainMenus();
    std::vector<HMENU> menus(rows.size(), nullptr);
    // Resolves a parent name to a handle: null for no name, the bar itself for "mm1", otherwise
    // the popup made for the row of that name. Unknown names, and rows that made no popup, give
    // null.
    auto find = [&](const char* name) -> HMENU {
        if (name == nullptr) return nullptr;
        if (std::string_view(name) == "mm1") return bar;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name != nullptr && std::string_view(name) == rows[i].name) return menus[i];
        return nullptr;
    };
    // A row's text is the built-in English text of the MainTexts entry with the same name and a
    // text key; with no such entry, the row name itself is shown.
    auto text = [&](const char* name) {
        for (const TextRow& t : MainTexts())
            if (t.textKey != nullptr && std::string_view(name) == t.name)
                return Wide(texts(t.textKey));
        return Wide(name);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MenuRow& row = rows[i];
        HMENU parent = find(row.parent);
        switch (row.kind) {
            case MenuKind::Menu:
                menus[i] = CreatePopupMenu();
                AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menus[i]),
                            text(row.name).c_str());
                break;
            // Made but attached to nothing here; its handle only serves as the parent that later
            // rows find by name.
            case MenuKind::Popup:
                menus[i] = CreatePopupMenu();
                break;
            case MenuKind::Separator:
                if (parent != nullptr) AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
                break;
            case MenuKind::Item:
                // Hidden items, and items whose parent resolved to null, are left out. The command
                // id comes from the item name, and the check mark follows the description.
                if (row.extra.hidden || parent == nullptr) break;
                AppendMenuW(parent, MF_STRING | (row.extra.checked ? MF_CHECKED : 0),
                            static_cast<UINT_PTR>(winui::MenuItemId(row.name)),
                            text(row.name).c_str());
                break;
        }
    }
    return bar;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // Without DPI awareness the system would report 96 DPI and stretch the window as a bitmap, so
    // the fonts and rects scaled by dpi below would not match the screen.
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX cc{sizeof cc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES |
                                           ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&cc);
    // Only the built-in texts go into the table, and texts(key) looks keys up there; no language
    // file is read.
    TLangList table;
    AddBuiltinTexts(table);
    const Texts texts(&table);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    // Falls back to a system icon when the executable has no icon resource 1.
    if (wc.hIcon == nullptr) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    // A class background given as a system colour index must be the index plus 1.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    // Created hidden, at a provisional 640x640, with the menu bar attached. The collapsed size and
    // the centred position are set once all controls exist.
    HWND w = CreateWindowExW(kExStyle, kClass, Wide(texts("lang_Main_Title")).c_str(), kStyle,
                             CW_USEDEFAULT, CW_USEDEFAULT, 640, 640, nullptr, Menus(texts),
                             instance, nullptr);
    // Horizontal pixels per logical inch of the screen. Because the process is DPI aware, this is
    // the real system density, e.g. 144 at 150 % scaling.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const LOGFONTW mainSpec = winui::DescribedFont(kMainFont, dpi);
    const LOGFONTW boldSpec = winui::DescribedFont(kMainFont, dpi, true);
    // Both fonts stay in use by the controls for the window's whole life and are deleted only
    // after the message loop ends.
    HFONT main = CreateFontIndirectW(&mainSpec), bold = CreateFontIndirectW(&boldSpec);

    // Each control at its group's place plus its own; shown unless its group is hidden or
    // one of the expanded groups.
    const auto rows = MainControls();
    // Rows are placed in order, and each row's parent must come before it, since placed is indexed
    // by the parent's position. Example: a child at scaled (10, 20) inside a group placed at (8,
    // 100) lands at (18, 120) in client coordinates.
    std::vector<Rect> placed;
    for (const ControlRow& row : rows) {
        Rect r = ScaleRect(row.rect, dpi);
        if (const int parent = RowIndex(rows, row.parent); parent >= 0) {
            r.x += placed[static_cast<std::size_t>(parent)].x;
            r.y += placed[static_cast<std::size_t>(parent)].y;
        }
        placed.push_back(r);
    }
    // Follows parent links until it reaches a row whose parent is the client area; that row is the
    // control's group, and a top-level row is its own group. Returns -1 if a parent name matches
    // no row.
    auto groupOf = [&](int i) {
        while (i >= 0 && std::string_view(rows[static_cast<std::size_t>(i)].parent) != kClientName)
            i = RowIndex(rows, rows[static_cast<std::size_t>(i)].parent);
        return i;
    };
    std::vector<int> expanded;
    for (const char* name : ExpandedGroups()) expanded.push_back(RowIndex(rows, name));
    auto captionOf = [&](const ControlRow& row) {
        for (const TextRow& t : MainTexts())
            if (t.textKey != nullptr && std::string_view(row.name) == t.name)
                return Wide(texts(t.textKey));
        return row.extra.caption != nullptr ? Wide(row.extra.caption) : std::wstring();
    };
    std::vector<HWND> controls;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ControlRow& row = rows[i];
        const int group = groupOf(static_cast<int>(i));
        // A control in a hidden group or in an expanded group is created invisible, so the window
        // first appears in its collapsed state.
        const bool visible = !(group >= 0 && rows[static_cast<std::size_t>(group)].extra.hidden) &&
                             std::find(expanded.begin(), expanded.end(), group) == expanded.end();
        const winui::ControlClass kind = winui::ControlClassOf(row, placed[i], visible, dpi);
        Rect r = placed[i];
        int height = kind.height;
        HFONT font = row.extra.bold ? bold : main;
        const std::wstring caption = captionOf(row);
        // A label with a caption is narrowed to its measured text width, keeping its described
        // alignment. A click label gets exactly its text width (0 when empty) and its described
        // height instead of the height from the class table.
        if (row.kind == ControlKind::Label && !caption.empty())
            r = FitToText(r, row.extra.align, TextWidth(w, font, caption));
        if (row.kind == ControlKind::ClickLabel) {
            r.width = caption.empty() ? 0 : TextWidth(w, font, caption);
            height = r.height;
        }
        HWND c = CreateWindowExW(
            kind.exStyle, kind.className, caption.c_str(), kind.style, r.x, r.y, r.width, height, w,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(winui::MainControlId(row.name))), instance,
            nullptr);
        // FALSE: no redraw now, because the window is not yet shown.
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (row.kind == ControlKind::Combo || row.kind == ControlKind::PortCombo) {
            for (std::string_view item : row.extra.items)
                SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
            // wParam -1 sets the height of the selection field, not of the list items. It is the
            // described height less 6, but at least 1: a 21-pixel row gives 15. The dropped list
            // shows up to 12 items before it scrolls.
            SendMessageW(c, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max(1, r.height - 6));
            SendMessageW(c, CB_SETMINVISIBLE, 12, 0);
        }
        if (row.kind == ControlKind::DeviceList) {
            // Mask and value are the same flags, so only these two styles are turned on and all
            // other extended styles keep their values.
            SendMessageW(c, LVM_SETEXTENDEDLISTVIEWSTYLE,
                         LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                         LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
            int index = 0;
            // Columns are inserted in description order, with index serving as both position and
            // subitem; each width is scaled to the screen density.
            for (const ListColumn& column : DeviceColumns()) {
                std::wstring text = Wide(texts(column.textKey));
                LVCOLUMNW col{};
                col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
                col.cx = ScalePixels(column.width, dpi);
                col.pszText = text.data();
                col.iSubItem = index;
                SendMessageW(c, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++),
                             reinterpret_cast<LPARAM>(&col));
            }
        }
        controls.push_back(c);
    }
    // Group frames below every other control; the labels beside a frame's caption after it.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == ControlKind::Group)
            SetWindowPos(controls[i], HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Each frame label sits just right of its group's caption. With insets scaled to 8 and 6, a
    // frame at x 10 with a 40-pixel caption gives x = 10 + 8 + 40 + 6 = 64. The label's y is the
    // frame's top, and its size and z-order are kept.
    for (const FrameLabel& f : FrameLabels()) {
        const int label = RowIndex(rows, f.label), group = RowIndex(rows, f.group);
        // A pair that names a missing row is skipped.
        if (label < 0 || group < 0) continue;
        const std::wstring caption = captionOf(rows[static_cast<std::size_t>(group)]);
        const Rect& g = placed[static_cast<std::size_t>(group)];
        const int x = g.x + ScalePixels(8, dpi) +
                      (caption.empty() ? 0 : TextWidth(w, main, caption)) + ScalePixels(6, dpi);
        SetWindowPos(controls[static_cast<std::size_t>(label)], nullptr, x, g.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Collapsed, centred on the work area.
    RECT outer{0, 0, ScalePixels(OuterWidth(MainExpandGeometry(), false) - kBorderWidth, dpi),
               ScalePixels(kClientHeight, dpi)};
    // Turns the wanted client size into the outer window size; TRUE because the window has a menu
    // bar.
    AdjustWindowRectEx(&outer, kStyle, TRUE, kExStyle);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // Centred on the work area, which excludes the taskbar. The vertical offset is held at 0 or
    // more, so a window taller than the work area keeps its caption on screen.
    SetWindowPos(w, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + std::max(0L, (work.bottom - work.top - height) / 2), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(w, show);
    UpdateWindow(w);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        // IsDialogMessageW gives Tab and arrow-key movement between the controls, which
        // WS_EX_CONTROLPARENT allows. Messages it handles are not translated or dispatched again.
        if (IsDialogMessageW(w, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    DeleteObject(main);
    DeleteObject(bold);
    return 0;
}
