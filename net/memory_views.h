// In-memory form, views and device list for the command-line tool, benchmarks and tests.
#pragma once

#include <string>
#include <vector>

#include "core/views.h"

namespace brenik {

class MemoryViews : public IViews {
  public:
    void LogAdd(const std::string& text) override { Log.push_back(text); }
    // LogSet keeps one entry even for empty text, while HexSet leaves Hex empty then.
    void LogSet(const std::string& text) override { Log.assign(1, text); }
    void HexAdd(const std::string& text) override { Hex.push_back(text); }
    void HexSet(const std::string& text) override {
        Hex.clear();
        if (!text.empty()) Hex.push_back(text);
    }
    // The log as one text, entries separated by CR LF.
    std::string LogText() const {
        std::string s;
        // Log {"a","b"} gives "a\r\nb"; an empty log gives "".
        for (std::size_t i = 0; i < Log.size(); ++i) s += (i ? "\r\n" : "") + Log[i];
        return s;
    }

    std::vector<std::string> Log, Hex;  // one entry per LogAdd / HexAdd
};

class MemoryParamForm : public IParamForm {
  public:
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
        // The selection is dropped with the rows, so SelectedRow never names a row that no longer
        // exists.
        Selected = -1;
    }
    void AddRow(const std::string& ip, const std::string& mac,
                const std::string& version) override {
        Rows.push_back({ip, mac, version});
    }
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    int SelectedRow() const override { return Selected; }
    // An out-of-range row, such as 3 with three rows, clears the selection to -1 rather than
    // keeping the old one.
    void SelectRow(int row) override { Selected = row >= 0 && row < RowCount() ? row : -1; }
    std::string RowIp(int row) const override { return At(row).Ip; }
    std::string RowMac(int row) const override { return At(row).Mac; }

    std::vector<Row> Rows;
    int Selected = -1;

  private:
    const Row& At(int row) const {
        // Out-of-range reads return one shared empty row, so RowIp and RowMac give "" instead of
        // indexing past Rows.
        static const Row kNone;
        return row >= 0 && row < RowCount() ? Rows[static_cast<std::size_t>(row)] : kNone;
    }
};

}  // namespace brenik
