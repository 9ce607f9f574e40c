/*
 * Replaces Qt's tool tips with a frameless balloon of its own. THintBalloons filters every
 * application event. On a ToolTip event it looks for the nearest widget, up to the window, that
 * has a toolTip, sizes the balloon to the wrapped text, keeps it on the screen and starts the hide
 * timer. Presses, keys, the wheel and deactivation (where HidesHint says so), leaving, hiding or
 * destroying the target, and the timer all hide it again. THintBalloonWidget only lays out and
 * paints the text.
 */
#include "ui/hint_balloon.h"

#include <optional>

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>

#include "ui/ui_fonts.h"
#include "window/window_rules.h"

namespace brenik::ui {

namespace {
constexpr int kPadX = 5;
constexpr int kPadY = 3;
}  // namespace

THintBalloonWidget::THintBalloonWidget()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("rzblnhnts1");
    // The balloon never takes activation or focus, and mouse events pass through it, so a balloon
    // under the pointer takes no input from the control beneath.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(HintFont());
}

void THintBalloonWidget::SetText(const QString& text) {
    text_ = text;
    QFontMetrics fm(font());
    // The rectangle is kTextWidth wide and far taller than any hint, so the bounding box is the
    // wrapped text's real size. For example, a box of 120 x 26 gives a widget of 130 x 32 once
    // kPadX and kPadY are added on each side.
    QRect bound = fm.boundingRect(QRect(0, 0, THintBalloons::kTextWidth, 100000),
                                  Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
    textRect_ = QRect(kPadX, kPadY, bound.width(), bound.height());
    setFixedSize(bound.width() + 2 * kPadX, bound.height() + 2 * kPadY);
    update();
}

void THintBalloonWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    // Filled with the highlight-text colour, framed in the scroll-bar grey, info-text letters.
    p.fillRect(rect(), pal.color(QPalette::Active, QPalette::HighlightedText));
    p.setPen(pal.color(QPalette::Active, QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::Active, QPalette::ToolTipText));
    p.drawText(textRect_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
}

THintBalloons::THintBalloons(QObject* parent) : QObject(parent), balloon_(new THintBalloonWidget) {
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &THintBalloons::HideHint);
    qApp->installEventFilter(this);
}

THintBalloons::~THintBalloons() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
    delete balloon_;
}

void THintBalloons::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) HideHint();
}

bool THintBalloons::ShowHintFor(QWidget* widget, const QPoint& globalPos) {
    if (!enabled_) return false;
    QWidget* w = widget;
    // The search stops at the window, so a tip set on a widget above the window is never shown.
    while (w != nullptr && w->toolTip().isEmpty()) {
        if (w->isWindow()) return false;
        w = w->parentWidget();
    }
    if (w == nullptr) return false;
    QString text = w->toolTip();
    // CRLF pairs become single line feeds, so each break starts exactly one new line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    balloon_->SetText(text);
    QPoint pos = globalPos + QPoint(kHintOffsetX, kHintOffsetY);
    if (QScreen* screen = widget->screen()) {
        QRect avail = screen->availableGeometry();
        // A balloon running past the right edge is moved left so that it ends there. One running
        // past the bottom goes above the pointer instead, 4 pixels clear. Then the left and top
        // edges are applied, and they win when the balloon is larger than the screen.
        if (pos.x() + balloon_->width() > avail.right())
            pos.setX(avail.right() - balloon_->width());
        if (pos.y() + balloon_->height() > avail.bottom()) {
            pos.setY(globalPos.y() - balloon_->height() - 4);
        }
        pos.setX(std::max(pos.x(), avail.left()));
        pos.setY(std::max(pos.y(), avail.top()));
    }
    balloon_->move(pos);
    balloon_->show();
    balloon_->raise();
    // The target is the widget the event came for, not the ancestor whose text is shown, so the
    // Leave, Hide and Destroy checks watch that widget.
    target_ = widget;
    hideTimer_.start(hidePauseMs_);
    return true;
}

void THintBalloons::HideHint() {
    hideTimer_.stop();
    target_ = nullptr;
    if (balloon_->isVisible()) balloon_->hide();
}

bool THintBalloons::IsShowing() const {
    return balloon_->isVisible();
}

QString THintBalloons::ShownText() const {
    return IsShowing() ? balloon_->Text() : QString();
}

namespace {

// The inputs that hide a shown hint (window/window_rules.h), in Qt's events.
std::optional<HintInput> AsHintInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
            return HintInput::Press;
        case QEvent::MouseButtonDblClick:
            return HintInput::DoubleClick;
        case QEvent::KeyPress:
            return HintInput::Key;
        case QEvent::Wheel:
            return HintInput::Wheel;
        case QEvent::WindowDeactivate:
            return HintInput::Deactivate;
        default:
            return std::nullopt;
    }
}

}  // namespace

bool THintBalloons::eventFilter(QObject* watched, QEvent* event) {
    if (const auto input = AsHintInput(event->type())) {
        // Hiding inputs are checked first and are never consumed; inputs aimed at the balloon
        // itself do not hide it.
        if (HidesHint(*input) && IsShowing() && watched != balloon_) HideHint();
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::ToolTip: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget == nullptr) break;
            // With hints off, the ToolTip event is still consumed, so Qt's own tip does not appear
            // either.
            if (!enabled_) {
                HideHint();
                return true;
            }
            auto* help = static_cast<QHelpEvent*>(event);
            if (ShowHintFor(widget, help->globalPos())) return true;
            return true;  // no hint here: nothing is shown, not even Qt's own tip
        }
        case QEvent::Leave:
            if (target_ != nullptr && watched == target_.data()) HideHint();
            break;
        case QEvent::Hide:
        case QEvent::Destroy:
            // A target that is hidden or destroyed takes its balloon with it; the QPointer also
            // reads null once the widget is gone.
            if (target_ != nullptr && watched == target_.data()) HideHint();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brenik::ui
