// A hidden parent window for the adapters' tests on real controls (under Wine), and the text
// of a control in UTF-8 and in lines.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winui/view_adapters.h"

namespace brenik::winui::test {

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
