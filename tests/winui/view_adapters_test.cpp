// The device list's view: rows live in the view, and a batch reaches the control at its end.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/winui/controls_host.h"
#include "winui/view_adapters.h"

using namespace brenik;
using namespace brenik::winui;
using namespace brenik::winui::test;

namespace {

// An owner-data list view holds no text and asks its parent for each cell with LVN_GETDISPINFOW.
// This procedure hands that request to the TDeviceListView stored in the parent's user data.
LRESULT CALLBACK ListParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
        auto* list = reinterpret_cast<TDeviceListView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // The user data stays null until SetWindowLongPtrW below stores the view; a request before
        // then is left unfilled.
        if (list != nullptr) list->FillCell(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Reads a cell through the control itself, so the text arrives by way of the parent and FillCell
// rather than straight from the view.
std::wstring ControlCell(HWND list, int row, int column) {
    wchar_t buffer[64] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

}  // namespace

TEST(DeviceListView, RowsComeFromTheViewAndABatchReachesTheControlAtItsEnd) {
    HWND parent = MakeWindow(ListParentProc, L"BrenikListParent", WS_POPUP, 300, 200, nullptr);
    if (parent == nullptr) GTEST_SKIP() << "no windows can be made here";
    HWND list =
        CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA,
                        0, 0, 300, 200, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(list, nullptr);
    // Three columns, matching AddRow's IP, MAC and version cells in that order.
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH;
        col.cx = 90;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&col));
    }
    TDeviceListView view(list);
    // Stored before any row is added, so the first display request already finds the view.
    SetWindowLongPtrW(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&view));
    auto controlRows = [&] { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); };

    view.AddRow("10.0.0.1", "020000000001", "4.13");
    EXPECT_EQ(controlRows(), 1) << "outside a batch a row is shown at once";
    view.BeginBatch();
    // Adds rows 2 through 5000, so 4999 rows join the first, 5000 in all. The view counts them at
    // once, while the control's count stays at 1 until EndBatch.
    for (int i = 2; i <= 5000; ++i)
        view.AddRow("10.0.0." + std::to_string(i % 250), "0200" + std::to_string(100000000 + i),
                    "4.13");
    EXPECT_EQ(view.RowCount(), 5000);
    EXPECT_EQ(controlRows(), 1) << "a batch reaches the control at its end";
    view.EndBatch();
    EXPECT_EQ(controlRows(), 5000);
    EXPECT_EQ(ControlCell(list, 0, 0), L"10.0.0.1");
    // Row 4999 came from i = 5000: "0200" followed by 100000000 + 5000 = 100005000 gives
    // "0200100005000".
    EXPECT_EQ(ControlCell(list, 4999, 1), L"0200100005000");
    EXPECT_EQ(ControlCell(list, 4999, 2), L"4.13");
    EXPECT_EQ(view.RowMac(4999), "0200100005000");

    // Selecting a row added in a batch that has not ended yet.
    view.BeginBatch();
    view.AddRow("10.9.9.9", "02000000FFFF", "5.0");
    // Row 5000 exists only in the view while the batch is open. Its selection is still kept and
    // reported by SelectedRow, and the control shows the row once the batch ends.
    view.SelectRow(5000);
    EXPECT_EQ(view.SelectedRow(), 5000);
    view.EndBatch();
    EXPECT_EQ(ControlCell(list, 5000, 0), L"10.9.9.9");

    // Going by the checks below, ClearRows empties both the view and the control at once and sets
    // the selection to -1. Asking for a row that no longer exists then gives an empty IP.
    view.ClearRows();
    EXPECT_EQ(view.RowCount(), 0);
    EXPECT_EQ(controlRows(), 0);
    EXPECT_EQ(view.SelectedRow(), -1);
    EXPECT_EQ(view.RowIp(0), "");
    DestroyWindow(parent);
}
