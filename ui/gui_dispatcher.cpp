#include "ui/gui_dispatcher.h"

#include <QMetaObject>

namespace brenik {

TGuiDispatcher::TGuiDispatcher(QObject* parent) : QObject(parent) {}

TGuiDispatcher::~TGuiDispatcher() {
    Close();
}

bool TGuiDispatcher::Post(std::function<void()> task) {
    if (closed_.load() || !task) return false;
    return QMetaObject::invokeMethod(
        this, [t = std::move(task)] { t(); }, Qt::QueuedConnection);
}

void TGuiDispatcher::Close() {
    closed_.store(true);
}

}  // namespace brenik
