// The single-running-copy guard of the window: core's InstanceGuard driven by Qt's event loop
// (its wake handle watched by a socket notifier). A later start asks this copy to restore and
// raise its window; the request is served on the main thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/instance_guard.h"

class QSocketNotifier;

namespace brenik::ui {

inline constexpr const char* kRunOnceGuid = kInstanceGuardGuid;

class TRunOnce : public QObject {
    Q_OBJECT
  public:
    // `folder`: where the socket and its lock file live; empty means the user's private
    // runtime folder. `filesFolder`: the folder whose copies are counted;
    // empty means FilesFolder().
    explicit TRunOnce(const QString& folder = {}, const QString& filesFolder = {},
                      QObject* parent = nullptr);
    ~TRunOnce() override;

    // True when another copy runs; it has been asked to restore and raise its window (the
    // answer is awaited up to `replyTimeoutMs`). False when this copy may run: it is then the
    // registered copy and serves later starts. False as well when the guard cannot be set up;
    // Failed() then tells, and ErrorText() says why.
    bool AlreadyRunning(int replyTimeoutMs = 5000);

    // Called on this copy's main thread for every later start.
    void SetRaiseHandler(std::function<void()> handler) { raise_ = std::move(handler); }

    bool Listening() const { return guard_.Listening(); }
    bool Failed() const { return failed_; }
    QString ErrorText() const { return QString::fromStdString(guard_.ErrorText()); }
    QString SocketPath() const { return QString::fromStdString(guard_.SocketPath()); }
    QString LockPath() const { return QString::fromStdString(guard_.LockPath()); }
    // Whether the running copy answered the last AlreadyRunning().
    bool RunningCopyAnswered() const { return guard_.Answered(); }

  private:
    InstanceGuard guard_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> raise_;
    bool failed_ = false;
};

}  // namespace brenik::ui
