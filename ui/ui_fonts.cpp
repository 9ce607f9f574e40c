#include "ui/ui_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>

#include "ui/hint_balloon.h"

namespace brenik {

namespace {

// CJK-capable families, in order of preference; the first one installed is used and the
// later ones fill in missing glyphs.
QStringList CjkFallbacks() {
    return {QStringLiteral("WenQuanYi Zen Hei"),  QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback"),
            QStringLiteral("AR PL UMing CN"),     QStringLiteral("DejaVu Sans")};
}

// The families of the list that are installed, in the list's order. Qt tries every family of
// a font in turn and asks the system's font configuration about each one it does not have;
// with the Windows families missing, as on most Linux systems, that is a good share of
// start-up for the same result.
QStringList InstalledOnly(const QStringList& families) {
    static const QStringList installed = QFontDatabase::families();
    QStringList present;
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive)) present << family;
    }
    return present.isEmpty() ? families : present;
}

QFont MakeFont(QStringList preferred, int pixels) {
    QFont font;
    preferred.append(CjkFallbacks());
    font.setFamilies(InstalledOnly(preferred));
    font.setPixelSize(pixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// A style icon made when it is first drawn or measured. The menu bar asks for its overflow
// button's icon when it is created; making that icon detects the format of its picture file,
// which loads every image format plugin, at start-up, for a button that shows only when the
// menu bar is too narrow.
class DeferredIconEngine : public QIconEngine {
  public:
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style),
          which_(which),
          widget_(const_cast<QWidget*>(widget)),
          hadWidget_(widget != nullptr) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    // The style has this icon; asking must not make it.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("brenik-deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

  private:
    const QIcon& Icon() {
        if (!made_) {
            made_ = true;
            // The widget it was asked for, when that still exists.
            const QWidget* widget = hadWidget_ ? widget_.data() : nullptr;
            if (!hadWidget_ || widget != nullptr)
                icon_ = style_->standardIcon(which_, nullptr, widget);
        }
        return icon_;
    }

    const QStyle* style_;
    QStyle::StandardPixmap which_;
    QPointer<QWidget> widget_;
    bool hadWidget_;
    bool made_ = false;
    QIcon icon_;
};

class BrenikStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton && option == nullptr) {
            return QIcon(new DeferredIconEngine(baseStyle(), which, widget));
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return THintBalloons::kWakeUpDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

}  // namespace

QFont MainFont() {
    return MakeFont({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun")},
                    12);
}

QFont ListFont() {
    return MakeFont(
        {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
         QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("Noto Sans Mono CJK SC")},
        12);
}

QFont AboutFont() {
    return MakeFont({QStringLiteral("MS Sans Serif")}, 11);
}

QFont HintFont() {
    return MakeFont({QStringLiteral("Tahoma")}, 11);
}

void InstallAppLook(QApplication& app) {
    QStyle* base = QStyleFactory::create(QStringLiteral("Fusion"));
    app.setStyle(base != nullptr ? new BrenikStyle(base) : new BrenikStyle());
    app.setFont(MainFont());
}

}  // namespace brenik
