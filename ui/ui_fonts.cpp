#include "ui/ui_fonts.h"

#include <QApplication>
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

QFont MakeFont(QStringList preferred, int pixels) {
    QFont font;
    preferred.append(CjkFallbacks());
    font.setFamilies(preferred);
    font.setPixelSize(pixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

class BrenikStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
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
