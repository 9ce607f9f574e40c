// In-memory stand-ins for the window's port list and reply timer, for the tests and
// benchmarks (views and form: memory_views.h). The timer runs on a core EventLoop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "present/views.h"
#include "tests/support/memory_views.h"

namespace brenik {

class MemoryPortList : public IComPortList {
  public:
    void ClearItems() override {
        Entries.clear();
        Selected = -1;
    }
    void AddItem(const std::string& text) override { Entries.push_back(text); }
    std::vector<std::string> Items() const override { return Entries; }
    int SelectedIndex() const override { return Selected; }
    void SelectIndex(int index) override {
        Selected = index >= 0 && index < static_cast<int>(Entries.size()) ? index : -1;
    }
    std::string SelectedText() const override {
        return Selected >= 0 ? Entries[static_cast<std::size_t>(Selected)] : std::string();
    }
    std::vector<std::string> Entries;
    int Selected = -1;
};

// A repeating timer on an EventLoop; its handler usually disables it.
class LoopComTimer : public IComTimer {
  public:
    LoopComTimer(EventLoop& loop, int intervalMs, std::function<void()> onTimer)
        : loop_(loop), intervalMs_(intervalMs), onTimer_(std::move(onTimer)) {}
    ~LoopComTimer() override { Disable(); }
    LoopComTimer(const LoopComTimer&) = delete;
    LoopComTimer& operator=(const LoopComTimer&) = delete;

    void Enable() override;
    void Disable() override;
    bool IsEnabled() const override { return enabled_; }
    void SetHandler(std::function<void()> onTimer) { onTimer_ = std::move(onTimer); }

  private:
    void Arm();

    EventLoop& loop_;
    int intervalMs_;
    std::function<void()> onTimer_;
    bool enabled_ = false;
    std::uint64_t id_ = 0;
};

}  // namespace brenik
