// For start-up measurements: prints "shown" on stdout once a window has been exposed and
// painted for the first time, then runs `then`. Used by brenik-setup --exit-when-shown and by
// the minimal comparison program of the start-up benchmark, so both are measured alike.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace brenik::ui {

class TShownProbe : public QObject {
  public:
    // Call after `window` has been shown.
    TShownProbe(QWidget* window, std::function<void()> then)
        : QObject(window), then_(std::move(then)) {
        if (QWindow* handle = window->windowHandle()) handle->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Expose) {
            auto* handle = static_cast<QWindow*>(watched);
            if (handle->isExposed()) {
                done_ = true;
                // The expose is painted right after this filter; report once it has been.
                QTimer::singleShot(0, this, [this] {
                    std::fputs("shown\n", stdout);
                    std::fflush(stdout);
                    if (then_) then_();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> then_;
    bool done_ = false;
};

}  // namespace brenik::ui
