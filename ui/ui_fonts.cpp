#include "ui/ui_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>

#include "ui/hint_balloon.h"
#include "window/description.h"
#include "ui/lazy_icon.h"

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

class BrenikStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // The menu bar asks for its overflow button's icon when it is created; making that
        // icon detects the format of its picture file, which loads every image format plugin,
        // at start-up, for a button that shows only when the menu bar is too narrow.
        if (which == SP_ToolBarHorizontalExtensionButton && option == nullptr) {
            const QStyle* base = baseStyle();
            QPointer<QWidget> asker(const_cast<QWidget*>(widget));
            return QIcon(new LazyIconEngine([base, which, asker, hadWidget = widget != nullptr] {
                // For the widget it was asked for, when that still exists.
                if (hadWidget && asker.isNull()) return QIcon();
                return base->standardIcon(which, nullptr, asker.data());
            }));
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

// The description's fonts (window/description.h), with the families that stand in for them.
QFont MainFont() {
    return MakeFont({QString::fromLatin1(kMainFont.family), QStringLiteral("宋体"),
                     QStringLiteral("NSimSun")},
                    kMainFont.pixelSize);
}

QFont ListFont() {
    return MakeFont({QString::fromLatin1(kMainFont.family), QStringLiteral("宋体"),
                     QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Zen Hei Mono"),
                     QStringLiteral("Noto Sans Mono CJK SC")},
                    kMainFont.pixelSize);
}

QFont AboutFont() {
    return MakeFont({QString::fromLatin1(kAboutFont.family)}, kAboutFont.pixelSize);
}

QFont HintFont() {
    return MakeFont({QString::fromLatin1(kHintFont.family)}, kHintFont.pixelSize);
}

void InstallAppLook(QApplication& app) {
    QStyle* base = QStyleFactory::create(QStringLiteral("Fusion"));
    app.setStyle(base != nullptr ? new BrenikStyle(base) : new BrenikStyle());
    app.setFont(MainFont());
}

}  // namespace brenik
