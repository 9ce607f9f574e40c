#include "ui/run_once.h"

#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include "core/files_folder.h"

namespace brenik {

namespace {

constexpr int kPeerTimeoutMs = 5000;  // a peer that sends no request is dropped

std::string Local(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

}  // namespace

QString TRunOnce::DefaultFolder() {
    std::string folder;
    if (GuardSocketFolder(folder) != 0) return {};
    return QFile::decodeName(QByteArray::fromStdString(folder));
}

TRunOnce::TRunOnce(const QString& folder, const QString& filesFolder, QObject* parent)
    : QObject(parent),
      guard_(Local(folder), filesFolder.isEmpty() ? FilesFolder() : Local(filesFolder)) {}

TRunOnce::~TRunOnce() {
    delete notifier_;  // before the guard closes the descriptor it watches
}

bool TRunOnce::AlreadyRunning(int replyTimeoutMs) {
    const InstanceGuard::Outcome outcome = guard_.Acquire(replyTimeoutMs);
    failed_ = outcome == InstanceGuard::Outcome::Failed;
    if (outcome != InstanceGuard::Outcome::First) return outcome == InstanceGuard::Outcome::Running;
    if (notifier_ == nullptr) {
        notifier_ = new QSocketNotifier(guard_.ListenFd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TRunOnce::OnNewConnection);
    }
    return false;
}

void TRunOnce::OnNewConnection() {
    for (int fd = guard_.AcceptPeer(); fd >= 0; fd = guard_.AcceptPeer()) ServePeer(fd);
}

// One short request per connection; anything else is dropped.
void TRunOnce::ServePeer(int fd) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    auto buffer = std::make_shared<std::string>();
    auto finish = [notifier, fd] {
        if (!notifier->isEnabled()) return;  // already finished
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
    };
    connect(notifier, &QSocketNotifier::activated, this, [this, fd, buffer, finish] {
        switch (InstanceGuard::ReadRequest(fd, *buffer)) {
            case InstanceGuard::Request::Incomplete:
                return;
            case InstanceGuard::Request::Raise:
                if (raise_) raise_();
                InstanceGuard::AnswerRaise(fd);
                break;
            case InstanceGuard::Request::Drop:
                break;
        }
        finish();
    });
    QTimer::singleShot(kPeerTimeoutMs, notifier, finish);
}

}  // namespace brenik
