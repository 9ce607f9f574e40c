// Hand-over from worker threads to the main thread. Workers never touch the form, the views
// or the lists; they post a task holding values only, and the main thread runs the tasks in
// the order they were posted.
#pragma once

#include <functional>

namespace brenik {

class IDispatcher {
  public:
    virtual ~IDispatcher() = default;
    // Thread-safe. Returns false when the task cannot be queued (the loop is gone).
    virtual bool Post(std::function<void()> task) = 0;
};

}  // namespace brenik
