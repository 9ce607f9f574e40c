// The edit rules (window/edit_rules.h) on Qt's line edits: the key filter hands typed keys to
// CheckTypedKey, the validator hands every insertion of the user (typed, pasted, dropped, an
// input method's commit) to CheckInsertion and applies the verdict. Text the program puts in
// is never checked.
#pragma once

#include <QObject>
#include <QValidator>

#include "window/edit_rules.h"

class QLineEdit;

namespace brenik::ui {

// The property of an edit that holds its key rule (window/edit_rules.h).
inline constexpr const char* kKeyRuleProperty = "keyRule";

// The beep of a refused character. Tests replace it to count beeps; null restores the system
// beep. Returns the beep used before.
using BeepFunction = void (*)();
BeepFunction SetBeep(BeepFunction beep);
void Beep();

class TKeyRuleFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Applies the key rule and typing limit of `edit` to every insertion the user makes. The text
// set by the program passes unchanged, even when it breaks the rule or the limit.
class TEditRuleValidator : public QValidator {
  public:
    explicit TEditRuleValidator(QLineEdit* edit);
    State validate(QString& input, int& pos) const override;

  private:
    QLineEdit* edit_;
    QString before_;  // the text before the change being validated
};

// Gives `edit` its key rule, typing limit and the objects that apply them.
void ApplyEditRules(QLineEdit* edit, KeyRule rule, int typingLimit, QObject* keyFilter);

}  // namespace brenik::ui
