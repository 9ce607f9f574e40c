// Balloon hints for every control of the program. The hint text of a widget is its toolTip;
// this object takes over Qt's tool-tip events: it shows the text in a balloon of at most
// 200 pixels text width (longer texts wrap, line feeds start new lines), 50 ms after the
// pointer comes to rest, and keeps it up for the hide pause. With hints switched off no
// balloon is shown at all.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "settings/settings.h"
#include "window/description.h"

namespace brenik::ui {

class THintBalloonWidget : public QWidget {
  public:
    THintBalloonWidget();
    void SetText(const QString& text);
    QString Text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QRect textRect_;
};

class THintBalloons : public QObject {
    Q_OBJECT
  public:
    static constexpr int kTextWidth = kHintTextWidth;
    static constexpr int kWakeUpDelayMs = kHintWakeUpDelayMs;
    static constexpr int kLongHidePauseMs = kHintHidePauseMs;

    // Installs itself as an application event filter.
    explicit THintBalloons(QObject* parent = nullptr);
    ~THintBalloons() override;

    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    void SetHidePause(int ms) { hidePauseMs_ = ms; }
    int HidePause() const { return hidePauseMs_; }

    // Shows the hint of `widget` (or of its nearest ancestor that has one) at `globalPos`.
    // Returns false when there is no text or hints are off.
    bool ShowHintFor(QWidget* widget, const QPoint& globalPos);
    void HideHint();
    bool IsShowing() const;
    QString ShownText() const;
    THintBalloonWidget* Balloon() const { return balloon_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    THintBalloonWidget* balloon_;
    QTimer hideTimer_;
    QPointer<QWidget> target_;
    bool enabled_ = true;
    int hidePauseMs_ = 2500;
};

}  // namespace brenik::ui
