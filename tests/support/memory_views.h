// In-memory views, parameter form and device list: the window's controls as plain values, for
// the tests and the benchmarks of the presenter.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "present/views.h"

namespace brenik {

// Each view keeps one entry per call (Log, Hex); LogLines()/HexLines() show them as the window
// would, a text with CR LF inside being several lines. Setting an empty text empties the view.
class MemoryViews : public IViews {
  public:
    void LogAdd(const std::string& text) override {
        if (KeepLog) Log.push_back(text);
    }
    void LogSet(const std::string& text) override { Set(Log, text); }
    void HexAdd(const std::string& text) override {
        if (KeepHex) Hex.push_back(text);
    }
    void HexSet(const std::string& text) override { Set(Hex, text); }

    // A program that never shows a view keeps nothing of it: with KeepLog / KeepHex false,
    // additions to that view are dropped (a set still replaces it, so its last text stays
    // readable). A flood of datagrams or serial blocks then leaves no text behind.
    bool KeepLog = true;
    bool KeepHex = true;

    std::string LogText() const { return Join(Log); }
    std::string HexText() const { return Join(Hex); }
    std::vector<std::string> LogLines() const { return Lines(Log); }
    std::vector<std::string> HexLines() const { return Lines(Hex); }

    std::vector<std::string> Log, Hex;

  private:
    void Set(std::vector<std::string>& view, const std::string& text) {
        view.clear();
        if (!text.empty()) view.push_back(text);
    }
    static std::string Join(const std::vector<std::string>& view) {
        std::string s;
        for (std::size_t i = 0; i < view.size(); ++i) s += (i ? "\r\n" : "") + view[i];
        return s;
    }
    static std::vector<std::string> Lines(const std::vector<std::string>& view) {
        std::vector<std::string> lines;
        for (const auto& text : view) {
            std::size_t start = 0;
            for (;;) {
                std::size_t crlf = text.find("\r\n", start);
                if (crlf == std::string::npos) {
                    lines.push_back(text.substr(start));
                    break;
                }
                lines.push_back(text.substr(start, crlf - start));
                start = crlf + 2;
            }
        }
        return lines;
    }
};

// The parameter form in memory.
class MemoryParamForm : public IParamForm {
  public:
    MemoryParamForm() = default;
    explicit MemoryParamForm(ParamForm form) : Form(std::move(form)) {}
    ParamForm GetForm() const override { return Form; }
    void SetForm(const ParamForm& form) override { Form = form; }
    ParamForm Form;
};

class MemoryDeviceList : public IDeviceList {
  public:
    struct Row {
        std::string Ip, Mac, Version;
    };
    void ClearRows() override {
        Rows.clear();
        Selected = -1;
    }
    void AddRow(const std::string& ip, const std::string& mac,
                const std::string& version) override {
        Rows.push_back({ip, mac, version});
    }
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    int SelectedRow() const override { return Selected; }
    void SelectRow(int row) override { Selected = row >= 0 && row < RowCount() ? row : -1; }
    std::string RowIp(int row) const override { return At(row).Ip; }
    std::string RowMac(int row) const override { return At(row).Mac; }

    std::vector<Row> Rows;
    int Selected = -1;

  private:
    const Row& At(int row) const {
        static const Row kNone;
        return row >= 0 && row < RowCount() ? Rows[static_cast<std::size_t>(row)] : kNone;
    }
};

}  // namespace brenik
