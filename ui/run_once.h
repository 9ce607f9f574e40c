// The single-running-copy guard of the window: core's InstanceGuard (a Unix socket keyed on
// the files folder) driven by Qt's event loop. A later start asks this copy to restore and
// raise its window; the request is served on the main thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/instance_guard.h"

class QSocketNotifier;

namespace brenik {

inline constexpr const char* kRunOnceGuid = kInstanceGuardGuid;

class TRunOnce : public QObject {
    Q_OBJECT
  public:
    // `folder`: where the socket and its lock file live; empty means the user's private
    // runtime folder (GuardSocketFolder). `filesFolder`: the folder whose copies are counted;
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

    static QString DefaultFolder();

  private:
    void OnNewConnection();
    void ServePeer(int fd);

    InstanceGuard guard_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> raise_;
    bool failed_ = false;
};

}  // namespace brenik
