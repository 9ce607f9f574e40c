// Windows for the Win32 window's tests on real controls (under Wine): a window of a class of
// the test's own, a hidden parent for the controls (the suites of the text views and of the
// edit rules), and the text of a control in UTF-8 and in lines.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winui/view_adapters.h"

namespace brenik::winui::test {

// A window of class `className` with `proc`; null when no windows can be made here.
inline HWND MakeWindow(WNDPROC proc, const wchar_t* className, DWORD style, int width, int height,
                       HWND parent) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"", style, 0, 0, width, height, parent, nullptr,
                           wc.hInstance, nullptr);
}

class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (parent_ == nullptr) GTEST_SKIP() << "no windows can be made here";
    }
    void TearDown() override {
        if (parent_ != nullptr) DestroyWindow(parent_);
    }
    HWND Edit(DWORD style) {
        return CreateWindowExW(0, L"EDIT", L"", WS_CHILD | style, 0, 0, 200, 100, parent_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    HWND parent_ = nullptr;
};

class BoundedTextView : public ControlsTest {};
class KeyFilter : public ControlsTest {};

inline std::string Text(HWND h) {
    return Utf8(WindowTextOf(h));
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            lines.emplace_back();
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

}  // namespace brenik::winui::test
