// The key filter of the number edits: an edit whose property "keyRule" holds a rule takes only
// the typed characters that rule allows; a refused character beeps. Editing keys and shortcuts
// always pass.
#pragma once

#include <QObject>

namespace brenik {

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

}  // namespace brenik
