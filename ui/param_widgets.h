// The parameter controls of the window, one widget per row of the field table: an edit box
// edt_<name> for addresses and numbers, a combo box cbb_<name> for choices, a check box
// chk_<name> for switches. Reads and writes them as one ParamForm.
#pragma once

#include <array>

#include "params/field_table.h"

class QWidget;

namespace brenik::ui {

class TParamWidgets {
  public:
    // Finds the widgets among root's children by object name; each must exist.
    explicit TParamWidgets(QWidget& root);

    ParamForm Get() const;
    // Programmatic changes: the user-change handlers (activated, textEdited) do not run. An
    // index outside a combo box's items selects nothing.
    void Set(const ParamForm& form);
    // The edit of one text member of the form, alone.
    void SetText(std::string ParamForm::*member, const std::string& text);

    QWidget* Widget(const ParamField& field) const;

  private:
    std::array<QWidget*, kParamFields.size()> widgets_{};
};

}  // namespace brenik::ui
