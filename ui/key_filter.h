// The key rules of the number edits. An edit whose property "keyRule" holds a rule takes only
// the characters that rule allows, however they arrive: the key filter refuses a typed
// character with a beep (editing keys and shortcuts always pass); the edit rule validator
// drops the refused characters of a paste, a drop or an input method's commit with one beep
// per insertion. The typing limit of an edit (property "typingLimit") stops insertions from
// making the text longer than the limit; text the program puts in is never cut.
#pragma once

#include <QObject>
#include <QValidator>

class QLineEdit;

namespace brenik {

enum class KeyRule;

// The beep of a refused character. Tests replace it to count beeps; null restores the system
// beep. Returns the beep used before.
using BeepFunction = void (*)();
BeepFunction SetBeep(BeepFunction beep);
void Beep();

class TKeyRuleFilter : public QObject {
  public:
    using QObject::QObject;
    // Digits and ".".
    static bool OnlyNumKeyPress(char16_t c);
    // Every character from "." to "9": "/" passes too.
    static bool OnlyNumOrDotKeyPress(char16_t c);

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

}  // namespace brenik
