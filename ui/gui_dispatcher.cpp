#include "ui/gui_dispatcher.h"

#include <utility>

namespace brenik::ui {

TGuiDispatcher::TGuiDispatcher(QObject* parent) : QObject(parent) {
    const QMetaObject* meta = metaObject();
    runNext_ = meta->method(meta->indexOfSlot("RunNext()"));
}

TGuiDispatcher::~TGuiDispatcher() {
    Close();
}

bool TGuiDispatcher::Post(std::function<void()> task) {
    if (closed_.load() || !task) return false;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // One wake-up per task; each takes the oldest task, so the order is that of the pushes.
    // (A queued call of an existing slot without arguments does not fail.)
    return runNext_.invoke(this, Qt::QueuedConnection);
}

void TGuiDispatcher::RunNext() {
    std::function<void()> task;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    task();
}

void TGuiDispatcher::Close() {
    closed_.store(true);
}

}  // namespace brenik::ui
