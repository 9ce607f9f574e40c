// The Win32 window's adapters on real controls (under Wine): the text views keep lines as the
// presenter gives them and trim a flood with the window layer's rule, the number edits apply the
// edit rules to what the user types and pastes but not to the program's text, and worker tasks
// reach the window thread in order however many wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "window/bounded_text.h"
#include "winui/view_adapters.h"
#include "winui/win_dispatcher.h"

using namespace brenik;
using namespace brenik::winui;

namespace {

// Gives each test a hidden popup STATIC window to parent its edit controls. Where no window can be
// made, the test is skipped rather than failed.
class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        // GTEST_SKIP in SetUp skips the body, but TearDown still runs, hence its null check.
        if (parent_ == nullptr) GTEST_SKIP() << "no windows can be made here";
    }
    void TearDown() override {
        if (parent_ != nullptr) DestroyWindow(parent_);
    }
    // Makes a child EDIT of parent_ with the given extra styles; the caller destroys it.
    HWND Edit(DWORD style) {
        return CreateWindowExW(0, L"EDIT", L"", WS_CHILD | style, 0, 0, 200, 100, parent_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    HWND parent_ = nullptr;
};

// Reads the control's whole text back as UTF-8.
std::string Text(HWND h) {
    return Utf8(WindowTextOf(h));
}

// Splits only on CR LF; a lone CR or LF stays inside a line. It starts with one empty line, so ""
// gives {""} and "\r\nx" gives {"", "x"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            lines.emplace_back();
            // Skips the LF of the pair just matched.
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

}  // namespace

// Each row runs its steps on a fresh multiline edit, with Set replacing the whole text and Append
// adding one line, then compares the edit's text.
TEST_F(ControlsTest, TextViewKeepsTheLinesItIsGiven) {
    struct Step {
        bool set;
        const char* text;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        // The edit's expected text, with its lines joined by CR LF.
        const char* shown;
    } rows[] = {
        {"an add to an empty view is its first line", {{false, "a"}}, "a"},
        {"an add after an emptied view is its first line",
         {{true, "x"}, {true, ""}, {false, "b"}},
         "b"},
        {"an add starts a new line", {{true, "a"}, {false, "b"}}, "a\r\nb"},
        {"an empty line added stays a line", {{false, ""}, {false, "x"}}, "\r\nx"},
        {"CR LF, CR and LF each end a line", {{true, "a\nb\rc\r\nd"}}, "a\r\nb\r\nc\r\nd"},
        {"UTF-8 texts", {{true, "操作中"}, {false, "→ 255"}}, "操作中\r\n→ 255"},
    };
    // Appended one by one, or in a batch (a slice of received datagrams) shown at its end.
    for (const bool batched : {false, true}) {
        // Every row runs twice, directly and then inside BeginBatch/EndBatch, and must show the
        // same text both ways.
        for (const Row& r : rows) {
            HWND edit = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL);
            TEditTextView view(edit);
            if (batched) view.BeginBatch();
            for (const Step& s : r.steps) s.set ? view.Set(s.text) : view.Append(s.text);
            if (batched) view.EndBatch();
            EXPECT_EQ(Text(edit), r.shown) << r.name << (batched ? " (batched)" : "");
            // Each row's edit is destroyed so that rows do not pile up children under parent_.
            DestroyWindow(edit);
        }
    }
}

TEST_F(ControlsTest, TextViewFloodKeepsTheNewestLinesBehindANotice) {
    HWND edit = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL);
    // The first bound keeps at most 8 lines in the edit, as the checks below expect.
    TEditTextView view(edit, TextBound{8, 1 << 20});
    for (int i = 0; i < 40; ++i)
        view.Append("line " + std::to_string(i) + (i % 7 == 0 ? "\r\nx" : ""));
    const std::vector<std::string> lines = Lines(Text(edit));
    // At least the notice and the last two lines must be left.
    ASSERT_GE(lines.size(), 3U) << Text(edit);
    EXPECT_LE(lines.size(), 8U);
    EXPECT_EQ(lines.back(), "line 39");
    // The notice counts exactly the lines that are gone: 40 added plus 6 "x", less those shown.
    const std::int64_t removed = 46 - static_cast<std::int64_t>(lines.size() - 1);
    EXPECT_EQ(lines.front(), RemovedNotice(removed, false));
    // The lines after it are the newest, whole and in order.
    EXPECT_EQ(lines[lines.size() - 2], "line 38");
    // A batch larger than the bound: the same lines and notice as appended one by one.
    HWND batchedEdit = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL);
    TEditTextView batchedView(batchedEdit, TextBound{8, 1 << 20});
    batchedView.BeginBatch();
    for (int i = 0; i < 40; ++i)
        batchedView.Append("line " + std::to_string(i) + (i % 7 == 0 ? "\r\nx" : ""));
    // While a batch is open, text accumulates in the view and the edit still holds its empty
    // start.
    EXPECT_EQ(Text(batchedEdit), "") << "nothing reaches the edit before the batch ends";
    EXPECT_EQ(Lines(batchedView.Text()).back(), "line 39") << "but the view's text has it";
    batchedView.EndBatch();
    const std::vector<std::string> batched = Lines(Text(batchedEdit));
    EXPECT_EQ(batched.back(), "line 39");
    EXPECT_LE(batched.size(), 8U);
    // The notice follows the same count rule as the unbatched flood.
    EXPECT_EQ(batched.front(),
              RemovedNotice(46 - static_cast<std::int64_t>(batched.size() - 1), false))
        << Text(batchedEdit);
    DestroyWindow(batchedEdit);
    // Set replaces everything, the notice included.
    view.Set("fresh");
    EXPECT_EQ(Text(edit), "fresh");
    // The user typed a line break into the view: later floods count the lines anew.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    SendMessageW(edit, WM_CHAR, '\r', 0);
    for (int i = 0; i < 10; ++i) view.Append("more " + std::to_string(i));
    const std::vector<std::string> after = Lines(Text(edit));
    // The expected count starts from 12, so the view must count lines from the edit's own text and
    // not from a tally of its appends. For example, 8 lines shown gives 12 - 7 = 5 removed.
    EXPECT_EQ(after.front(), RemovedNotice(12 - static_cast<std::int64_t>(after.size() - 1), false))
        << Text(edit);
    EXPECT_EQ(after.back(), "more 9");
}

// Each row installs the rules on a fresh single-line edit, sets the program's text, types,
// optionally pastes, and compares.
TEST_F(ControlsTest, NumberEditTakesOnlyWhatItsRulesAllowFromTheUser) {
    struct Row {
        const char* name;
        KeyRule keys;
        int limit;
        const char* before;  // set by the program
        const char* typed;   // WM_CHAR, one by one
        const char* pasted;  // through the clipboard, or none
        const char* after;
    } rows[] = {
        {"a letter is refused", KeyRule::Digits, 0, "12", "a", nullptr, "12"},
        {"digits and dots pass", KeyRule::Digits, 0, "", "1.5", nullptr, "1.5"},
        {"a slash passes the address rule", KeyRule::DigitsOrDot, 0, "", "1/2", nullptr, "1/2"},
        {"typing stops at the limit", KeyRule::Digits, 5, "", "1234567", nullptr, "12345"},
        {"the program's longer text stays", KeyRule::Digits, 5, "0008234", "9", nullptr, "0008234"},
        {"a paste keeps its allowed characters", KeyRule::DigitsOrDot, 0, "", "", "19a2.1x68",
         "192.168"},
        {"a paste is cut at the limit", KeyRule::Digits, 5, "12", "", "34567", "12345"},
        {"backspace removes", KeyRule::Digits, 5, "123", "\b", nullptr, "12"},
    };
    for (const Row& r : rows) {
        HWND edit = Edit(ES_AUTOHSCROLL);
        // The rules are installed before SetWindowTextW, so the row "the program's longer text
        // stays" shows that program text is not cut while a typed key past the limit is refused.
        InstallEditRules(edit, r.keys, r.limit);
        SetWindowTextW(edit, Wide(r.before).c_str());
        // A caret position past the text puts the caret at its end, so typed characters are
        // appended.
        SendMessageW(edit, EM_SETSEL, 1000, 1000);
        for (const char* c = r.typed; *c != 0; ++c)
            SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(*c), 0);
        if (r.pasted != nullptr) {
            ASSERT_TRUE(OpenClipboard(parent_));
            EmptyClipboard();
            const std::wstring w = Wide(r.pasted);
            // CF_UNICODETEXT takes a movable global block holding NUL-terminated UTF-16, so the
            // size includes the terminator. The system owns the block after SetClipboardData.
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
            std::copy(w.c_str(), w.c_str() + w.size() + 1, static_cast<wchar_t*>(GlobalLock(mem)));
            GlobalUnlock(mem);
            SetClipboardData(CF_UNICODETEXT, mem);
            CloseClipboard();
            // The pasted text goes through the rules. For example, "19a2.1x68" under DigitsOrDot
            // becomes "192.168", and "34567" after "12" with limit 5 becomes "12345".
            SendMessageW(edit, WM_PASTE, 0, 0);
        }
        EXPECT_EQ(Text(edit), r.after) << r.name;
        DestroyWindow(edit);
    }
}

namespace {
// Hands the dispatcher's wake message to RunPending on the TWinDispatcher stored in the window's
// user data.
LRESULT CALLBACK DispatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == TWinDispatcher::kWakeMessage) {
        reinterpret_cast<TWinDispatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))->RunPending();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

TEST(WinDispatcher, RunsEveryTaskOnTheWindowThreadInOrderPastTheQueueLimit) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DispatchProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BrenikDispatchTest";
    RegisterClassW(&wc);
    // A message-only window under HWND_MESSAGE is never shown but still receives posted messages.
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
    if (window == nullptr) GTEST_SKIP() << "no windows can be made here";
    TWinDispatcher dispatcher;
    // The pointer is stored before SetWindow, so any wake message delivered finds the dispatcher.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&dispatcher));
    // Posted before the window is known: woken once it is.
    std::vector<int> ran;
    const DWORD mainThread = GetCurrentThreadId();
    bool elsewhere = false;
    // task(i) makes a closure that records i and whether it ran off the test's thread. Only tasks
    // touch ran and elsewhere, so a task run by the worker would show up as elsewhere.
    auto task = [&](int i) {
        return [&, i] {
            ran.push_back(i);
            elsewhere = elsewhere || GetCurrentThreadId() != mainThread;
        };
    };
    ASSERT_TRUE(dispatcher.Post(task(0)));
    dispatcher.SetWindow(window);
    // More than a thread's message queue holds (10,000), from a worker thread.
    constexpr int kTasks = 25000;
    // The worker posts tasks 1 to 24999 and is joined before any pumping, so every task is queued
    // before any runs.
    std::thread worker([&] {
        for (int i = 1; i < kTasks; ++i) dispatcher.Post(task(i));
    });
    worker.join();
    MSG msg;
    // The spin cap makes a lost wake-up fail the test instead of hanging it.
    for (int spins = 0; static_cast<int>(ran.size()) < kTasks && spins < 100000; ++spins) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    ASSERT_EQ(static_cast<int>(ran.size()), kTasks);
    // Checks the exact order 0 to 24999, including task 0 posted before SetWindow.
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(elsewhere);
    dispatcher.Close();
    // After Close, Post refuses new tasks.
    EXPECT_FALSE(dispatcher.Post([] {}));
    DestroyWindow(window);
}

namespace {

// A window whose procedure runs the dispatcher and counts the ticks of a timer of its own.
struct FloodedWindow {
    TWinDispatcher* dispatcher = nullptr;
    int ticks = 0;
    // The id of the test's own timer, whose ticks are counted.
    static constexpr UINT_PTR kTick = 7;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<FloodedWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // User data is zero until the test stores state, so messages sent during CreateWindowExW
        // go to DefWindowProcW.
        if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
        switch (msg) {
            case TWinDispatcher::kWakeMessage:
                self->dispatcher->RunPending();
                return 0;
            case WM_TIMER:
                // The dispatcher can be woken by its own timer, kWakeTimer, as well as by the
                // posted kWakeMessage.
                if (wParam == TWinDispatcher::kWakeTimer) self->dispatcher->RunPending();
                if (wParam == kTick) ++self->ticks;
                return 0;
            default:
                return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
    }
};

}  // namespace

TEST(WinDispatcher, ASliceGivesWayToTheSystemsMessages) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FloodedWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BrenikFloodTest";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 50, 50, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    if (window == nullptr) GTEST_SKIP() << "no windows can be made here";
    FloodedWindow state;
    TWinDispatcher dispatcher;
    state.dispatcher = &dispatcher;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    int begun = 0, ended = 0, ranOutside = 0, ran = 0;
    // begun > ended holds only between a slice's start and end hooks. A task run in a slice
    // therefore counts in ran, and any other in ranOutside.
    dispatcher.SetSliceHooks([&] { ++begun; }, [&] { ++ended; });
    // Far more work than one slice takes, as a flood of datagrams brings.
    for (int i = 0; i < 2000; ++i)
        dispatcher.Post([&] {
            (begun > ended ? ran : ranOutside) += 1;
            // Each task busy-waits for 50 microseconds, so the 2000 tasks need about 100 ms and
            // several slices.
            const auto spin = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            while (std::chrono::steady_clock::now() < spin) {
            }
        });
    dispatcher.SetWindow(window);
    MSG msg;
    auto wakePosted = [&](UINT remove) {
        return PeekMessageW(&msg, window, TWinDispatcher::kWakeMessage,
                            TWinDispatcher::kWakeMessage, remove) != 0;
    };
    // SetWindow posts a wake-up for the waiting tasks. It is removed here so that the test runs
    // the next slices by hand.
    ASSERT_TRUE(wakePosted(PM_REMOVE));

    // Nothing of the system's waits: the next slice is woken by a posted message.
    dispatcher.RunPending();
    EXPECT_GT(dispatcher.Waiting(), 0U) << "a slice is bounded";
    // The follow-up wake is taken off the queue so that it cannot run a slice during the pumping
    // below.
    EXPECT_TRUE(wakePosted(PM_REMOVE));

    // A timer is due: the next wake-up is a timer too, which Windows delivers after it.
    SetTimer(window, FloodedWindow::kTick, USER_TIMER_MINIMUM, nullptr);
    // Sleeping lets the USER_TIMER_MINIMUM timer come due before the slice runs.
    Sleep(50);
    dispatcher.RunPending();
    // PM_NOREMOVE only looks, leaving the queue as it is for the pump below.
    EXPECT_FALSE(wakePosted(PM_NOREMOVE)) << "a posted wake-up would come before the due timer";
    const std::size_t waiting = dispatcher.Waiting();
    while (state.ticks == 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    EXPECT_EQ(dispatcher.Waiting(), waiting) << "the timer came before the next slice";
    KillTimer(window, FloodedWindow::kTick);

    // The rest runs, every task inside a slice, in slices of their own.
    while (dispatcher.Waiting() > 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    EXPECT_EQ(ran, 2000);
    EXPECT_EQ(ranOutside, 0);
    // Two slices were run by hand and the pump ran at least one more.
    EXPECT_GT(begun, 2);
    EXPECT_EQ(begun, ended);
    dispatcher.Close();
    DestroyWindow(window);
}

namespace {

// An LVS_OWNERDATA list stores no texts and asks its parent for each cell through
// LVN_GETDISPINFOW. The parent passes the request to the TDeviceListView kept in its user data.
LRESULT CALLBACK ListParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
        auto* list = reinterpret_cast<TDeviceListView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // The pointer is null until the test stores the view, so earlier requests are answered
        // empty.
        if (list != nullptr) list->FillCell(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Reads a cell the way a user of the control would, which goes through FillCell. The zeroed
// 64-character buffer means an unanswered request gives an empty string.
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

TEST(DeviceList, RowsComeFromTheViewAndABatchReachesTheControlAtItsEnd) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ListParentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BrenikListParent";
    RegisterClassW(&wc);
    HWND parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 300, 200, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    if (parent == nullptr) GTEST_SKIP() << "no windows can be made here";
    // An owner-data report list holds only a row count; every cell text comes from the parent's
    // notifications.
    HWND list =
        CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA,
                        0, 0, 300, 200, parent, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(list, nullptr);
    // Three columns for the three texts AddRow takes.
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH;
        col.cx = 90;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&col));
    }
    TDeviceListView view(list);
    SetWindowLongPtrW(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&view));
    // The control's own item count, which lags the view's RowCount while a batch is open.
    auto controlRows = [&] { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); };

    view.AddRow("10.0.0.1", "020000000001", "4.13");
    EXPECT_EQ(controlRows(), 1) << "outside a batch a row is shown at once";
    view.BeginBatch();
    for (int i = 2; i <= 5000; ++i)
        view.AddRow("10.0.0." + std::to_string(i % 250), "0200" + std::to_string(100000000 + i),
                    "4.13");
    EXPECT_EQ(view.RowCount(), 5000);
    EXPECT_EQ(controlRows(), 1) << "a batch reaches the control at its end";
    view.EndBatch();
    EXPECT_EQ(controlRows(), 5000);
    EXPECT_EQ(ControlCell(list, 0, 0), L"10.0.0.1");
    EXPECT_EQ(ControlCell(list, 4999, 1), L"0200100005000");
    EXPECT_EQ(ControlCell(list, 4999, 2), L"4.13");
    EXPECT_EQ(view.RowMac(4999), "0200100005000");

    // Selecting a row added in a batch that has not ended yet.
    view.BeginBatch();
    view.AddRow("10.9.9.9", "02000000FFFF", "5.0");
    // Index 5000 exists only in the view until EndBatch, yet the view reports it as selected.
    view.SelectRow(5000);
    EXPECT_EQ(view.SelectedRow(), 5000);
    view.EndBatch();
    EXPECT_EQ(ControlCell(list, 5000, 0), L"10.9.9.9");

    // Outside a batch, clearing reaches the control at once. The selection becomes -1, and RowIp
    // past the rows gives "".
    view.ClearRows();
    EXPECT_EQ(view.RowCount(), 0);
    EXPECT_EQ(controlRows(), 0);
    EXPECT_EQ(view.SelectedRow(), -1);
    EXPECT_EQ(view.RowIp(0), "");
    DestroyWindow(parent);
}
