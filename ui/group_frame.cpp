/*
 * Draws a group box the classic way: an etched rectangle whose top edge runs through the middle of
 * the caption line, with the caption on a window-coloured patch over that edge. CaptionWidth gives
 * the caption width that the window rules use to place the caption and the labels after it.
 */
#include "ui/group_frame.h"

#include <QPainter>

#include "window/window_rules.h"

namespace brenik::ui {

int TGroupFrame::CaptionWidth() const {
    return title().isEmpty() ? 0 : fontMetrics().horizontalAdvance(title());
}

void TGroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int top = fm.height() / 2;
    // The rectangle is 2 pixels smaller, so its light copy, one pixel down and right, still fits
    // inside the widget.
    const QRect frame(0, top, width() - 2, height() - top - 2);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    if (!title().isEmpty()) {
        const int width = CaptionWidth();
        const QRect caption(kGroupCaptionLeft, 0, GroupCaptionRight(width) - kGroupCaptionLeft,
                            fm.height());
        p.fillRect(caption, palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::WindowText));
        p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
}

}  // namespace brenik::ui
