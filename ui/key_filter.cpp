#include "ui/key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <utility>

#include "ui/main_layout.h"

namespace brenik {

namespace {

constexpr const char* kTypingLimitProperty = "typingLimit";

BeepFunction beepHook = nullptr;

KeyRule RuleOf(const QObject* edit) {
    return static_cast<KeyRule>(edit->property(kKeyRuleProperty).toInt());
}

bool Allowed(KeyRule rule, char16_t c) {
    switch (rule) {
        case KeyRule::Digits:
            return TKeyRuleFilter::OnlyNumKeyPress(c);
        case KeyRule::DigitsOrDot:
            return TKeyRuleFilter::OnlyNumOrDotKeyPress(c);
        case KeyRule::None:
            break;
    }
    return true;
}

}  // namespace

BeepFunction SetBeep(BeepFunction beep) {
    return std::exchange(beepHook, beep);
}

void Beep() {
    if (beepHook != nullptr)
        beepHook();
    else
        QApplication::beep();
}

bool TKeyRuleFilter::OnlyNumKeyPress(char16_t c) {
    return c == u'.' || (c >= u'0' && c <= u'9');
}

bool TKeyRuleFilter::OnlyNumOrDotKeyPress(char16_t c) {
    return c >= u'.' && c <= u'9';
}

bool TKeyRuleFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto rule = edit != nullptr ? RuleOf(edit) : KeyRule::None;
    if (rule != KeyRule::None) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only typed characters are checked; editing keys and shortcuts pass.
        if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (!Allowed(rule, text[0].unicode())) {
                Beep();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

TEditRuleValidator::TEditRuleValidator(QLineEdit* edit)
    : QValidator(edit), edit_(edit), before_(edit->text()) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
}

QValidator::State TEditRuleValidator::validate(QString& input, int& pos) const {
    // The line edit validates every change, also the text the program sets and undo steps.
    // Only a new change of the user leaves the edit modified (the program's text resets the
    // undo history) with nothing to redo (undoing keeps the steps undone for redo).
    if (!edit_->isModified() || edit_->isRedoAvailable()) return Acceptable;

    // The change replaced the middle of the text before it by the middle of `input`.
    const QString& before = before_;
    qsizetype head = 0;
    const qsizetype shorter = std::min(before.size(), input.size());
    while (head < shorter && before[head] == input[head]) ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == input[input.size() - 1 - tail])
        ++tail;
    const QString inserted = input.mid(head, input.size() - head - tail);
    if (inserted.isEmpty()) return Acceptable;  // only a removal

    const KeyRule rule = RuleOf(edit_);
    QString kept;
    kept.reserve(inserted.size());
    for (QChar c : inserted)
        if (Allowed(rule, c.unicode())) kept += c;
    const bool refused = kept.size() != inserted.size();

    // Typing stops at the limit: what the insertion would add past it is left out. A text
    // the program put in longer than the limit only takes removals.
    const int limit = edit_->property(kTypingLimitProperty).toInt();
    const qsizetype rest = input.size() - inserted.size();
    if (limit > 0 && rest + kept.size() > limit)
        kept.truncate(std::max<qsizetype>(0, limit - rest));

    if (refused) Beep();
    if (kept == inserted) return Acceptable;
    if (kept.isEmpty() && rest == before.size()) return Invalid;  // nothing changes: undone
    input = input.left(head) + kept + input.right(tail);
    pos = static_cast<int>(head + kept.size());
    return Acceptable;
}

void ApplyEditRules(QLineEdit* edit, KeyRule rule, int typingLimit, QObject* keyFilter) {
    if (rule == KeyRule::None && typingLimit <= 0) return;
    edit->setProperty(kKeyRuleProperty, static_cast<int>(rule));
    edit->setProperty(kTypingLimitProperty, typingLimit);
    if (rule != KeyRule::None && keyFilter != nullptr) edit->installEventFilter(keyFilter);
    edit->setValidator(new TEditRuleValidator(edit));
}

}  // namespace brenik
