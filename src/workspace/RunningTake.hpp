#pragma once

// The running take's clock and its stop, which every end of a take goes through (the user's
// Pause from the window or the tray, a recorder's report, closing the workspace). Main thread
// only; a value of the workspace model (RecordingWorkspaceModel.hpp).
//
// The clock runs from `start` (the monotonic instant where the take's files begin, and the
// timeline time the take begins at) to the first step of the take's stop: once a stop has
// begun, `timeAt` gives no time, so nothing that comes after it (a second Pause, a report,
// closing) can move the take's end.
//
// A take has one stop at a time. `beginStop` returns it, or none while one is under way; it
// lasts until the returned `Stop` is ended or goes, whichever way its task ends (also when
// the model went meanwhile: the stop's state is shared with it). A request that finds a stop
// under way waits for `stopEnded` or does nothing.

#include <QFuture>
#include <QPromise>
#include <memory>
#include <optional>

#include "workspace/WorkspaceClock.hpp"

namespace vorna {

class RunningTake {
  struct StopState;

 public:
  using TimePoint = WorkspaceClock::TimePoint;

  // The stop under way, as long as this object is there or until `end`.
  class Stop {
   public:
    explicit Stop(std::shared_ptr<StopState> state);
    ~Stop();
    Stop(Stop&& other) noexcept = default;
    Stop& operator=(Stop&& other) noexcept;
    Stop(const Stop&) = delete;
    Stop& operator=(const Stop&) = delete;

    // The take has ended: requests may stop a take again, and `stopEnded` finishes. Once.
    void end();

   private:
    std::shared_ptr<StopState> state_;
  };

  RunningTake();

  // A take starts: its files begin at `filesBeginAt`, and it at `startTime` seconds of the
  // timeline.
  void start(TimePoint filesBeginAt, double startTime);
  // The take's time at `now`: its start time plus the time since its files began. None when
  // no take runs, or its stop has begun.
  std::optional<double> timeAt(TimePoint now) const;

  // Whether a stop is under way.
  bool isStopping() const;
  // Begins the take's stop: its clock stops here. None, and nothing changed, while a stop is
  // under way.
  std::optional<Stop> beginStop();
  // Finishes once the stop under way has ended; finished already when none is.
  QFuture<void> stopEnded() const;

 private:
  std::optional<TimePoint> filesBeganAt_;
  double startTime_ = 0;  // seconds
  std::shared_ptr<StopState> stop_;
};

}  // namespace vorna
