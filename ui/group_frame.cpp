#include "ui/group_frame.h"

#include <QPainter>

namespace brenik {

namespace {
constexpr int kCaptionLeft = 8;
constexpr int kCaptionPad = 2;
}  // namespace

int TGroupFrame::CaptionRight() const {
    if (title().isEmpty()) return kCaptionLeft;
    return kCaptionLeft + fontMetrics().horizontalAdvance(title()) + 2 * kCaptionPad;
}

void TGroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int top = fm.height() / 2;
    const QRect frame(0, top, width() - 2, height() - top - 2);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    if (!title().isEmpty()) {
        const QRect caption(kCaptionLeft, 0, CaptionRight() - kCaptionLeft, fm.height());
        p.fillRect(caption, palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
}

}  // namespace brenik
