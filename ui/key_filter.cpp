#include "ui/key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/main_layout.h"

namespace brenik {

bool TKeyRuleFilter::OnlyNumKeyPress(char16_t c) {
    return c == u'.' || (c >= u'0' && c <= u'9');
}

bool TKeyRuleFilter::OnlyNumOrDotKeyPress(char16_t c) {
    return c >= u'.' && c <= u'9';
}

bool TKeyRuleFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto rule = edit != nullptr
                          ? static_cast<KeyRule>(edit->property(kKeyRuleProperty).toInt())
                          : KeyRule::None;
    if (rule != KeyRule::None) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only typed characters are checked; editing keys and shortcuts pass.
        if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const char16_t c = text[0].unicode();
            const bool ok = rule == KeyRule::Digits ? OnlyNumKeyPress(c) : OnlyNumOrDotKeyPress(c);
            if (!ok) {
                QApplication::beep();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brenik
