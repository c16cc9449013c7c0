#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace vorna {

// A running timer of the workspace. Destroying the handle stops the timer: its function is
// never called afterwards, also when the handle is destroyed from inside that function.
class WorkspaceTimer {
 public:
  virtual ~WorkspaceTimer() = default;
};

// The monotonic clock and the timers that drive the workspace: the recording tick, the
// playback tick, the countdown steps and the polls. `SteadyWorkspaceClock` is the real one;
// tests drive a manual clock to reach every edge of the timed rules.
//
// Main thread only: timers are started there and call their function there, from the event
// loop. A timer belongs to `owner` (it goes when the owner goes, whichever of the two goes
// first) and holds nothing else: whatever its function refers to must be owned by `owner`.
// Intervals below 1 ms are taken as 1 ms.
class WorkspaceClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~WorkspaceClock() = default;

  // Now, on a clock that never goes back (unaffected by changes of the wall-clock time).
  virtual TimePoint now() const = 0;

  // Calls `tick` every `interval` until the handle is destroyed.
  virtual std::unique_ptr<WorkspaceTimer> startRepeating(QObject& owner, std::chrono::milliseconds interval,
                                                         std::function<void()> tick) = 0;

  // Calls `fire` once, `delay` from now, unless the handle is destroyed first.
  virtual std::unique_ptr<WorkspaceTimer> startOneShot(QObject& owner, std::chrono::milliseconds delay,
                                                       std::function<void()> fire) = 0;
};

// `std::chrono::steady_clock` and precise QTimers (millisecond accuracy) on the main
// thread's event loop; each timer is a child of its owner.
class SteadyWorkspaceClock final : public WorkspaceClock {
 public:
  TimePoint now() const override;
  std::unique_ptr<WorkspaceTimer> startRepeating(QObject& owner, std::chrono::milliseconds interval,
                                                 std::function<void()> tick) override;
  std::unique_ptr<WorkspaceTimer> startOneShot(QObject& owner, std::chrono::milliseconds delay,
                                               std::function<void()> fire) override;
};

}  // namespace vorna
