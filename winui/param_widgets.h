// The parameter controls of the Win32 window, one control per row of the field table: an edit
// for addresses and numbers, a drop-down list for choices, a check box for switches, found
// once by their rows (ParamControlRows). Reads and writes them as one ParamForm.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "params/field_table.h"
#include "params/param_form.h"
#include "winui/main_layout.h"

namespace brenik::winui {

class TParamWidgets {
  public:
    explicit TParamWidgets(const TMainLayout& layout);
    ParamForm Get() const;
    // An index outside a drop-down list's items selects nothing.
    void Set(const ParamForm& form);
    // The edit of one text member of the form, alone.
    void SetText(std::string ParamForm::*member, const std::string& text);

  private:
    // `f(field, control)` for each field of the table, in order.
    template <typename F>
    void EachWidget(F f) const {
        for (std::size_t i = 0; i < widgets_.size(); ++i) f(kParamFields[i], widgets_[i]);
    }

    std::array<HWND, kParamFields.size()> widgets_{};
};

}  // namespace brenik::winui
