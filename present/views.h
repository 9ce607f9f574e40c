// The passive views of the presenter: the parameter controls, the device list, the two text
// views, the serial port list and the reply timer. The Qt window implements them with small
// adapters over its widgets; the tests implement them in memory. The operations below the
// presenter (ops/) never see them. All of them are used on the main thread only. Texts are UTF-8;
// line breaks inside a text are CR LF.
#pragma once

#include <string>
#include <vector>

#include "params/param_form.h"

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

// The parameter controls, read and written as a whole.
class IParamForm {
  public:
    virtual ~IParamForm() = default;
    virtual ParamForm GetForm() const = 0;
    // Writes every control; never runs the handlers of a user change.
    virtual void SetForm(const ParamForm& form) = 0;
    // Writes the one text control of `member` (a text member of ParamForm) and no other, so
    // the others keep their cursor and undo history.
    virtual void SetFormText(std::string ParamForm::*member, const std::string& text) {
        ParamForm form = GetForm();
        form.*member = text;
        SetForm(form);
    }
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

// The reply timer of the serial commands. Enabling it when it is already enabled does not
// restart its interval; when it fires, its owner calls MainPresenter::ComRcvTimeout.
class IComTimer {
  public:
    virtual ~IComTimer() = default;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() const = 0;
};

// The serial port list.
class IComPortList {
  public:
    virtual ~IComPortList() = default;
    virtual void ClearItems() = 0;  // also clears the selection
    virtual void AddItem(const std::string& text) = 0;
    virtual std::vector<std::string> Items() const = 0;
    virtual int SelectedIndex() const = 0;  // -1 when none
    virtual void SelectIndex(int index) = 0;
    virtual std::string SelectedText() const = 0;  // empty when none
};

}  // namespace brenik
