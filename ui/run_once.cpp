#include "ui/run_once.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace brenik {

namespace {

constexpr char kRaiseRequest[] = "RAISE\n";
constexpr char kRaiseAnswer[] = "OK\n";
constexpr int kConnectTimeoutMs = 1000;

// Holds an exclusive flock on the lock file for its lifetime; no lock when the file cannot be
// opened (the guard then still works, without protection against simultaneous starts).
class FileLock {
  public:
    explicit FileLock(const QString& path) {
        const QByteArray p = QFile::encodeName(path);
        fd_ = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace

QString TRunOnce::DefaultFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        QFileInfo info(QString::fromLocal8Bit(runtime));
        if (info.isDir() && info.isWritable()) return info.absoluteFilePath();
    }
    return QDir::tempPath();
}

TRunOnce::TRunOnce(const QString& folder, QObject* parent) : QObject(parent) {
    const bool ownFolder = !folder.isEmpty() || !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR");
    QString dir = folder.isEmpty() ? DefaultFolder() : folder;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    // In a shared temporary folder the user id keeps the names per user.
    QString base = QStringLiteral("brenik-setup-") + QString::fromLatin1(kRunOnceGuid);
    if (!ownFolder || dir == QDir::tempPath()) base += QStringLiteral("-%1").arg(::getuid());
    socketPath_ = dir + QLatin1Char('/') + base;
    lockPath_ = socketPath_ + QStringLiteral(".lock");
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &TRunOnce::OnNewConnection);
}

TRunOnce::~TRunOnce() {
    server_.close();
}

bool TRunOnce::AlreadyRunning(int replyTimeoutMs) {
    answered_ = false;
    if (server_.isListening()) return false;
    QLocalSocket client;
    {
        FileLock lock(lockPath_);
        client.connectToServer(socketPath_);
        if (!client.waitForConnected(kConnectTimeoutMs)) {
            client.abort();
            // Nobody answers: a socket file left by a copy that ended abnormally is removed.
            QLocalServer::removeServer(socketPath_);
            server_.listen(socketPath_);
            return false;
        }
    }
    client.write(kRaiseRequest);
    client.flush();
    client.waitForBytesWritten(replyTimeoutMs);
    QByteArray answer;
    QDeadlineTimer deadline(replyTimeoutMs);
    while (!answer.contains('\n') && !deadline.hasExpired() &&
           client.state() == QLocalSocket::ConnectedState) {
        if (client.waitForReadyRead(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            answer += client.readAll();
        }
    }
    answer += client.readAll();
    answered_ = answer.startsWith(kRaiseAnswer);
    client.disconnectFromServer();
    return true;
}

void TRunOnce::OnNewConnection() {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // One short request per connection; anything else is dropped.
            if (peer->bytesAvailable() > 64) {
                peer->abort();
                return;
            }
            if (!peer->canReadLine()) return;
            const QByteArray line = peer->readLine(64);
            if (line == kRaiseRequest) {
                if (raise_) raise_();
                peer->write(kRaiseAnswer);
                peer->flush();
            }
            peer->disconnectFromServer();
        });
    }
}

}  // namespace brenik
