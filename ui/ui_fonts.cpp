#include "ui/ui_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleFactory>
#include <QWidget>

#include "ui/lazy_icon.h"
#include "window/description.h"

namespace brenik::ui {

namespace {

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

// The description's font: its family, its stand-ins, then the CJK stand-ins.
QFont MakeFont(const FontSpec& spec) {
    QStringList families{QString::fromUtf8(spec.family)};
    for (const char* family : spec.standIns) families << QString::fromUtf8(family);
    for (const char* family : kCjkStandIns) families << QString::fromUtf8(family);
    QFont font;
    font.setFamilies(InstalledOnly(families));
    font.setPixelSize(spec.pixelSize);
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
        if (hint == SH_ToolTip_WakeUpDelay) return kHintWakeUpDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

}  // namespace

// The description's fonts (window/description.h).
QFont MainFont() {
    return MakeFont(kMainFont);
}

QFont ListFont() {
    return MakeFont(kListFont);
}

QFont AboutFont() {
    return MakeFont(kAboutFont);
}

QFont HintFont() {
    return MakeFont(kHintFont);
}

void InstallAppLook(QApplication& app) {
    QStyle* base = QStyleFactory::create(QStringLiteral("Fusion"));
    app.setStyle(base != nullptr ? new BrenikStyle(base) : new BrenikStyle());
    app.setFont(MainFont());
}

}  // namespace brenik::ui
