/*
 * Wraps core's InstanceGuard in a QObject, with the folder names as local 8-bit paths. When
 * AlreadyRunning finds this copy first, a socket notifier watches the guard's wake handle, so
 * requests from later starts are served by the event loop with the raise handler set at that time.
 */
#include "ui/run_once.h"

#include <QFile>
#include <QSocketNotifier>

#include "core/files_folder.h"

namespace brenik::ui {

namespace {

std::string Local(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

}  // namespace

TRunOnce::TRunOnce(const QString& folder, const QString& filesFolder, QObject* parent)
    : QObject(parent),
      guard_(Local(folder), filesFolder.isEmpty() ? FilesFolder() : Local(filesFolder)) {}

TRunOnce::~TRunOnce() {
    delete notifier_;  // before the guard closes the handle it watches
}

bool TRunOnce::AlreadyRunning(int replyTimeoutMs) {
    const InstanceGuard::Outcome outcome = guard_.Acquire(replyTimeoutMs);
    failed_ = outcome == InstanceGuard::Outcome::Failed;
    if (outcome != InstanceGuard::Outcome::First) return outcome == InstanceGuard::Outcome::Running;
    // Made at most once across repeated calls. A negative handle leaves nothing to watch.
    if (notifier_ == nullptr && guard_.WakeHandle() >= 0) {
        notifier_ = new QSocketNotifier(static_cast<qintptr>(guard_.WakeHandle()),
                                        QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this,
                [this] { guard_.ServeRequests(raise_); });
    }
    return false;
}

}  // namespace brenik::ui
