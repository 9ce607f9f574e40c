/*
 * Maps each row of the field table to its control in the window's layout, then moves values
 * between those controls and a ParamForm; each field's member pointer picks which member of the
 * form its control reads or writes. Get, Set and SetText all walk widgets_ in field-table order,
 * so they rely on the constructor having filled it.
 */
#include "winui/param_widgets.h"

#include "window/description.h"
#include "winui/view_adapters.h"

namespace brenik::winui {

TParamWidgets::TParamWidgets(const TMainLayout& layout) {
    const auto rows = ParamControlRows();
    for (std::size_t i = 0; i < widgets_.size(); ++i)
        widgets_[i] = rows[i] >= 0 ? layout.Control(static_cast<std::size_t>(rows[i])) : nullptr;
}

ParamForm TParamWidgets::Get() const {
    ParamForm form;
    EachWidget([&form](const ParamField& f, HWND c) {
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                form.*f.text = Utf8(WindowTextOf(c));
                break;
            case FieldKind::Choice:
                // CB_GETCURSEL returns -1 when nothing is selected, so the form then holds -1.
                form.*f.index = static_cast<int>(SendMessageW(c, CB_GETCURSEL, 0, 0));
                break;
            case FieldKind::Flag:
                form.*f.check = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
                break;
        }
    });
    return form;
}

void TParamWidgets::Set(const ParamForm& form) {
    EachWidget([&form](const ParamField& f, HWND c) {
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                SetWindowTextW(c, Wide(form.*f.text).c_str());
                break;
            case FieldKind::Choice: {
                const int index = form.*f.index;
                const int count = static_cast<int>(SendMessageW(c, CB_GETCOUNT, 0, 0));
                // For example, index 5 in a three-item list sends -1, which clears the selection
                // instead of picking an item.
                SendMessageW(c, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
                break;
            }
            case FieldKind::Flag:
                SendMessageW(c, BM_SETCHECK, form.*f.check ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
        }
    });
}

void TParamWidgets::SetText(std::string ParamForm::*member, const std::string& text) {
    EachWidget([&](const ParamField& f, HWND c) {
        // Member pointers are compared, so every field bound to that text member is set.
        if (f.text == member) SetWindowTextW(c, Wide(text).c_str());
    });
}

}  // namespace brenik::winui
