// The small interfaces through which the core reads and writes "the controls" and "the log".
// The Qt window implements them with widgets; the command-line tool and the tests in memory.
// All of them are used on the main thread only. Texts are UTF-8; line breaks inside a text
// are CR LF.
#pragma once

#include <string>

namespace brenik {

// The operation log (mmo_Log) and the data-stream view (mmo_Hex).
class IViews {
  public:
    virtual ~IViews() = default;
    virtual void LogAdd(const std::string& text) = 0;  // append as a new line
    virtual void LogSet(const std::string& text) = 0;  // replace everything
    virtual void HexAdd(const std::string& text) = 0;
    virtual void HexSet(const std::string& text) = 0;
};

// The device list lv_NetDev: rows of module IP (caption), MAC text and version text.
class IDeviceList {
  public:
    virtual ~IDeviceList() = default;
    virtual void ClearRows() = 0;
    virtual void AddRow(const std::string& ip, const std::string& mac,
                        const std::string& version) = 0;
    virtual int RowCount() const = 0;
    virtual int SelectedRow() const = 0;  // -1 when none
    virtual void SelectRow(int row) = 0;
    virtual std::string RowIp(int row) const = 0;
    virtual std::string RowMac(int row) const = 0;
};

}  // namespace brenik
