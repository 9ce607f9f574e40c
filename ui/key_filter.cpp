/*
 * Connects the edit rules to QLineEdit. ApplyEditRules stores a rule and a typing limit as
 * properties of the edit, installs the shared key filter and gives the edit a TEditRuleValidator.
 * The filter swallows, with a beep, the typed keys that CheckTypedKey refuses. The validator
 * checks each change of the user against the text before it and accepts, refuses or replaces it.
 * Every beep goes through the replaceable hook.
 */
#include "ui/key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <utility>

namespace brenik::ui {

namespace {

constexpr const char* kTypingLimitProperty = "typingLimit";

BeepFunction beepHook = nullptr;

KeyRule RuleOf(const QObject* edit) {
    return static_cast<KeyRule>(edit->property(kKeyRuleProperty).toInt());
}

std::u16string_view View(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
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

bool TKeyRuleFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // The key's text and whether Ctrl or Alt is held are what CheckTypedKey decides on. A refused
    // key is consumed, so the edit never sees it.
    const bool ctrlOrAlt = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    if (CheckTypedKey(RuleOf(edit), View(text), ctrlOrAlt) == TypedKey::RefuseWithBeep) {
        Beep();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

TEditRuleValidator::TEditRuleValidator(QLineEdit* edit)
    : QValidator(edit), edit_(edit), before_(edit->text()) {
    // before_ follows every text change, accepted ones included, so at the next validate it holds
    // the text the new change starts from.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
}

QValidator::State TEditRuleValidator::validate(QString& input, int& pos) const {
    // The line edit validates every change, also the text the program sets and undo steps.
    // Only a new change of the user leaves the edit modified (the program's text resets the
    // undo history) with nothing to redo (undoing keeps the steps undone for redo).
    if (!edit_->isModified() || edit_->isRedoAvailable()) return Acceptable;
    const EditVerdict v = CheckInsertion(
        RuleOf(edit_), edit_->property(kTypingLimitProperty).toInt(), View(before_), View(input));
    if (v.beep) Beep();
    switch (v.kind) {
        case EditVerdict::Accept:
            return Acceptable;
        case EditVerdict::Refuse:
            return Invalid;
        case EditVerdict::Replace:
            // A replacement rewrites the input in place and moves the cursor to the verdict's
            // position, then counts as acceptable.
            input = QString::fromUtf16(v.text.data(), static_cast<qsizetype>(v.text.size()));
            pos = v.cursor;
            return Acceptable;
    }
    return Acceptable;
}

void ApplyEditRules(QLineEdit* edit, KeyRule rule, int typingLimit, QObject* keyFilter) {
    // An edit with no rule and no limit gets no properties and no validator. The key filter goes
    // only on an edit with a real rule when a filter is given; a limit alone still gets the
    // validator.
    if (rule == KeyRule::None && typingLimit <= 0) return;
    edit->setProperty(kKeyRuleProperty, static_cast<int>(rule));
    edit->setProperty(kTypingLimitProperty, typingLimit);
    if (rule != KeyRule::None && keyFilter != nullptr) edit->installEventFilter(keyFilter);
    edit->setValidator(new TEditRuleValidator(edit));
}

}  // namespace brenik::ui
