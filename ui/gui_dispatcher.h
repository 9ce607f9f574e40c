// The window's dispatcher: tasks posted from worker threads run on the main thread through
// Qt's queued invocation, in the order they were posted.
#pragma once

#include <QObject>
#include <atomic>

#include "core/dispatcher.h"

namespace brenik {

class TGuiDispatcher : public QObject, public IDispatcher {
    Q_OBJECT
  public:
    explicit TGuiDispatcher(QObject* parent = nullptr);
    ~TGuiDispatcher() override;
    bool Post(std::function<void()> task) override;
    // Later posts are refused; tasks already queued still run.
    void Close();

  private:
    std::atomic<bool> closed_{false};
};

}  // namespace brenik
