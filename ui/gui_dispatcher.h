// The window's dispatcher: tasks posted from worker threads run on the main thread, in the
// order they were posted, one queued Qt call per task (so a nested event loop, such as the
// one inside WaitMs, runs the tasks posted meanwhile).
//
// The tasks themselves travel through a queue of our own under a std::mutex; Qt's queued call
// carries no data, only the wake-up. The hand-over is then visible to ThreadSanitizer, which
// cannot see the locking inside Qt's (uninstrumented) event queue.
#pragma once

#include <QMetaMethod>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "core/dispatcher.h"

namespace brenik::ui {

class TGuiDispatcher : public QObject, public IDispatcher {
    Q_OBJECT
  public:
    explicit TGuiDispatcher(QObject* parent = nullptr);
    ~TGuiDispatcher() override;
    bool Post(std::function<void()> task) override;
    // Later posts are refused; tasks already queued still run.
    void Close();

  private slots:
    void RunNext();

  private:
    std::atomic<bool> closed_{false};
    QMetaMethod runNext_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace brenik::ui
