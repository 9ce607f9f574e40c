/*
 * Binds each row of kParamFields to a widget found under root by object name and moves values
 * between those widgets and one ParamForm. The constructor fills widgets_ in table order, so slot
 * i always belongs to row i; Get, Set and SetText walk the table and cast slot i by that row's
 * kind.
 */
#include "ui/param_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <stdexcept>
#include <string>

#include "window/description.h"

namespace brenik::ui {

TParamWidgets::TParamWidgets(QWidget& root) {
    for (std::size_t i = 0; i < kParamFields.size(); ++i) {
        const ParamField& f = kParamFields[i];
        const QString name = QString::fromStdString(ParamControlName(f));
        QWidget* w = nullptr;
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                w = root.findChild<QLineEdit*>(name);
                break;
            case FieldKind::Choice:
                w = root.findChild<QComboBox*>(name);
                break;
            case FieldKind::Flag:
                w = root.findChild<QCheckBox*>(name);
                break;
        }
        // findChild also yields null for a widget of another class, so construction stops here,
        // and the casts in Get and Set can trust each row's kind.
        if (w == nullptr) throw std::logic_error("no parameter widget " + name.toStdString());
        widgets_[i] = w;
    }
}

QWidget* TParamWidgets::Widget(const ParamField& field) const {
    // `field` must be a row of kParamFields itself: its distance from data() is its slot. A copied
    // row gives an unrelated index.
    return widgets_[static_cast<std::size_t>(&field - kParamFields.data())];
}

ParamForm TParamWidgets::Get() const {
    ParamForm form;
    for (std::size_t i = 0; i < kParamFields.size(); ++i) {
        const ParamField& f = kParamFields[i];
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                // f.text points to a string member of ParamForm; `form.*f.text` writes the member
                // this row describes.
                form.*f.text = static_cast<QLineEdit*>(widgets_[i])->text().toStdString();
                break;
            case FieldKind::Choice:
                form.*f.index = static_cast<QComboBox*>(widgets_[i])->currentIndex();
                break;
            case FieldKind::Flag:
                form.*f.check = static_cast<QCheckBox*>(widgets_[i])->isChecked();
                break;
        }
    }
    return form;
}

void TParamWidgets::Set(const ParamForm& form) {
    for (std::size_t i = 0; i < kParamFields.size(); ++i) {
        const ParamField& f = kParamFields[i];
        switch (f.kind) {
            case FieldKind::Ip:
            case FieldKind::Number:
                static_cast<QLineEdit*>(widgets_[i])->setText(QString::fromStdString(form.*f.text));
                break;
            case FieldKind::Choice: {
                auto* c = static_cast<QComboBox*>(widgets_[i]);
                const int index = form.*f.index;
                // For example, index 5 in a combo with 3 items becomes -1, so nothing is selected
                // and the previous choice does not stay.
                c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
                break;
            }
            case FieldKind::Flag:
                static_cast<QCheckBox*>(widgets_[i])->setChecked(form.*f.check);
                break;
        }
    }
}

void TParamWidgets::SetText(std::string ParamForm::*member, const std::string& text) {
    for (std::size_t i = 0; i < kParamFields.size(); ++i) {
        // Member pointers are compared, and the first row whose text member matches gets the text.
        // A member that no row uses changes nothing.
        if (kParamFields[i].text == member) {
            static_cast<QLineEdit*>(widgets_[i])->setText(QString::fromStdString(text));
            return;
        }
    }
}

}  // namespace brenik::ui
