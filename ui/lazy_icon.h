// An icon made when it is first drawn or measured, not when it is handed over: for icons that
// are costly to make (a picture to decode, image format plugins to load) and that start-up may
// never show.
#pragma once

#include <QIcon>
#include <QIconEngine>

#include <functional>

namespace brenik::ui {

class LazyIconEngine : public QIconEngine {
  public:
    explicit LazyIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    // There is an icon; asking must not make it.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("brenik-lazy"); }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

  private:
    const QIcon& Icon();

    std::function<QIcon()> make_;
    bool made_ = false;
    QIcon icon_;
};

}  // namespace brenik::ui
