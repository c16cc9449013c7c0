/*
 * Couples a take's clock with a stop token. `beginStop` clears the clock and hands out the token;
 * ending it, by `end` or by its destruction, lowers the shared flag and finishes the future that
 * `stopEnded` gave to waiters.
 */
#include "workspace/RunningTake.hpp"

#include <utility>

#include "concurrency/Promises.hpp"

namespace vorna {

struct RunningTake::StopState {
  bool stopping = false;
  // The current stop's end; finished between stops.
  std::shared_ptr<QPromise<void>> ended;
};

RunningTake::Stop::Stop(std::shared_ptr<StopState> state) : state_(std::move(state)) {}

RunningTake::Stop::~Stop() { end(); }

RunningTake::Stop& RunningTake::Stop::operator=(Stop&& other) noexcept {
  if (this != &other) {
    end();
    state_ = std::move(other.state_);
  }
  return *this;
}

void RunningTake::Stop::end() {
  if (!state_) return;
  // Emptying `state_` first makes a later `end`, such as the destructor's, do nothing. The flag
  // drops before the promise finishes, so a waiter that resumes finds `isStopping` false.
  const std::shared_ptr<StopState> state = std::exchange(state_, nullptr);
  state->stopping = false;
  state->ended->finish();
}

RunningTake::RunningTake() : stop_(std::make_shared<StopState>()) {}

void RunningTake::start(TimePoint filesBeginAt, double startTime) {
  filesBeganAt_ = filesBeginAt;
  startTime_ = startTime;
}

std::optional<double> RunningTake::timeAt(TimePoint now) const {
  if (!filesBeganAt_) return std::nullopt;
  // A take started at 12 s whose files began 3 s before `now` gives 15.
  return startTime_ + std::chrono::duration<double>(now - *filesBeganAt_).count();
}

bool RunningTake::isStopping() const { return stop_->stopping; }

std::optional<RunningTake::Stop> RunningTake::beginStop() {
  if (stop_->stopping) return std::nullopt;
  filesBeganAt_.reset();
  stop_->stopping = true;
  stop_->ended = startedPromise<void>();
  return Stop(stop_);
}

QFuture<void> RunningTake::stopEnded() const {
  if (!stop_->stopping) return finishedFuture();
  return stop_->ended->future();
}

}  // namespace vorna
