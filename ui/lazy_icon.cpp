/*
 * Defers making an icon until Qt first draws or measures it. Every drawing and size call goes
 * through Icon, which runs the factory once and keeps its result for all later calls.
 */
#include "ui/lazy_icon.h"

#include <QPixmap>

namespace brenik::ui {

const QIcon& LazyIconEngine::Icon() {
    // The flag is set before the factory runs, so the factory runs once and a null result is kept.
    // A clone copies both the flag and any icon already made.
    if (!made_) {
        made_ = true;
        icon_ = make_();
    }
    return icon_;
}

void LazyIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                           QIcon::State state) {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap LazyIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return Icon().pixmap(size, mode, state);
}

QPixmap LazyIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                     qreal scale) {
    return Icon().pixmap(size, scale, mode, state);
}

QSize LazyIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return Icon().actualSize(size, mode, state);
}

QList<QSize> LazyIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return Icon().availableSizes(mode, state);
}

}  // namespace brenik::ui
