// The single-running-copy guard. The first copy of a user listens on a local socket named
// from the guard's GUID; a later start connects to it, asks it to restore and raise its
// window, and ends. A lock file serialises the check-and-listen of copies that start at the
// same moment; a socket file left by a copy that crashed is removed and taken over.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

namespace brenik {

inline constexpr const char* kRunOnceGuid = "{C2788084-01D4-4742-82A1-5756432E5EBE}";

class TRunOnce : public QObject {
    Q_OBJECT
  public:
    // `folder`: where the socket and its lock file live; empty means $XDG_RUNTIME_DIR, or the
    // temporary folder with the user id in the names when that is not set.
    explicit TRunOnce(const QString& folder = {}, QObject* parent = nullptr);
    ~TRunOnce() override;

    // True when another copy runs; it has been asked to restore and raise its window (the
    // answer is awaited up to `replyTimeoutMs`). False when this copy may run: it is then the
    // registered copy and serves later starts. When the guard cannot work (no folder, no
    // socket), false as well: the program runs unguarded.
    bool AlreadyRunning(int replyTimeoutMs = 5000);

    // Called on this copy's main thread for every later start.
    void SetRaiseHandler(std::function<void()> handler) { raise_ = std::move(handler); }

    bool Listening() const { return server_.isListening(); }
    QString SocketPath() const { return socketPath_; }
    QString LockPath() const { return lockPath_; }
    // Whether the running copy answered the last AlreadyRunning().
    bool RunningCopyAnswered() const { return answered_; }

    static QString DefaultFolder();

  private:
    void OnNewConnection();

    QLocalServer server_;
    QString socketPath_;
    QString lockPath_;
    std::function<void()> raise_;
    bool answered_ = false;
};

}  // namespace brenik
