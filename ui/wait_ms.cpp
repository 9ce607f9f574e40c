#include "ui/wait_ms.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace brenik::ui {

void WaitMs(int ms) {
    // QDeadlineTimer runs on the monotonic clock, which never goes backwards.
    QDeadlineTimer deadline(ms > 0 ? ms : 0, Qt::PreciseTimer);
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        bool timedOut = false;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        // Round up so that the timer never ends the wait early.
        auto left = deadline.remainingTimeNSecs();
        timer.start(static_cast<int>((left + 999'999) / 1'000'000));
        loop.exec(QEventLoop::AllEvents);
        // The application is quitting: every event loop was asked to end, this one too.
        if (!timedOut && !deadline.hasExpired()) return;
    }
}

}  // namespace brenik::ui
