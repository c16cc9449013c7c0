#pragma once

// A workspace clock that moves only when the test says so. Timers fire from `advance`, in the
// order they fall due (ties in the order they were started), with `now()` reading each
// timer's due time while it runs; a repeating timer falls due again one interval later.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "workspace/WorkspaceClock.hpp"

namespace vorna::test {

class ManualWorkspaceClock final : public WorkspaceClock {
 public:
  TimePoint now() const override { return now_; }

  std::unique_ptr<WorkspaceTimer> startRepeating(QObject&, std::chrono::milliseconds interval,
                                                 std::function<void()> tick) override {
    return schedule(interval, interval, std::move(tick));
  }
  std::unique_ptr<WorkspaceTimer> startOneShot(QObject&, std::chrono::milliseconds delay,
                                               std::function<void()> fire) override {
    return schedule(delay, std::nullopt, std::move(fire));
  }

  // Moves the clock on by `step`, firing every timer that falls due on the way.
  void advance(std::chrono::milliseconds step) {
    const TimePoint target = now_ + step;
    while (true) {
      auto next = std::min_element(timers_->begin(), timers_->end(), [](const auto& a, const auto& b) {
        return a.second.due < b.second.due || (a.second.due == b.second.due && a.first < b.first);
      });
      if (next == timers_->end() || next->second.due > target) break;
      now_ = next->second.due;
      const std::function<void()> function = next->second.function;
      if (next->second.interval) {
        next->second.due += *next->second.interval;
      } else {
        timers_->erase(next);
      }
      function();
    }
    now_ = target;
  }

  // Timers that have not fired for the last time yet and whose handles still exist.
  std::size_t pendingTimers() const { return timers_->size(); }

 private:
  struct Timer {
    TimePoint due;
    std::optional<std::chrono::milliseconds> interval;
    std::function<void()> function;
  };
  using Timers = std::map<std::uint64_t, Timer>;

  class Handle final : public WorkspaceTimer {
   public:
    Handle(std::weak_ptr<Timers> timers, std::uint64_t id) : timers_(std::move(timers)), id_(id) {}
    ~Handle() override {
      if (auto timers = timers_.lock()) timers->erase(id_);
    }

   private:
    std::weak_ptr<Timers> timers_;
    std::uint64_t id_;
  };

  std::unique_ptr<WorkspaceTimer> schedule(std::chrono::milliseconds delay,
                                           std::optional<std::chrono::milliseconds> interval,
                                           std::function<void()> function) {
    const auto atLeastOne = [](std::chrono::milliseconds d) { return std::max(d, std::chrono::milliseconds(1)); };
    const std::uint64_t id = nextID_++;
    if (interval) interval = atLeastOne(*interval);
    timers_->emplace(id, Timer{now_ + atLeastOne(delay), interval, std::move(function)});
    return std::make_unique<Handle>(timers_, id);
  }

  TimePoint now_{};
  std::uint64_t nextID_ = 1;
  std::shared_ptr<Timers> timers_ = std::make_shared<Timers>();
};

}  // namespace vorna::test
