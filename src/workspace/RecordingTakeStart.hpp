#pragma once

// The start of a take while it is under way, shared by the start itself, the interruption
// handlers and closing's cancel (WorkspaceTake.cpp, WorkspaceTakeEnds.cpp). Main thread only.

#include <QFuture>
#include <QPromise>
#include <memory>
#include <optional>
#include <string>

#include "concurrency/Promises.hpp"
#include "workspace/WorkspaceTake.hpp"

namespace vorna {

struct WorkspaceTake::RecordingStart {
  enum class Phase { permissions, countdown, capture };

  // A recorder's report that came before the take was recording; no slot: the microphone.
  struct Interruption {
    std::optional<SourceID> slot;
    std::string message;
  };

  // Finishes `ended` when the start's task ends, whichever way.
  class EndGuard {
   public:
    explicit EndGuard(std::shared_ptr<RecordingStart> start) : start_(std::move(start)) {}
    ~EndGuard() { start_->ended->finish(); }
    EndGuard(const EndGuard&) = delete;
    EndGuard& operator=(const EndGuard&) = delete;

   private:
    std::shared_ptr<RecordingStart> start_;
  };

  RecordingState previousState = RecordingState::idle;
  Phase phase = Phase::permissions;
  // Set by closing: the start changes nothing more and ends at its next step.
  bool cancelled = false;
  // The start's running timed wait (a second of the countdown, or the microphone's warm-up);
  // dropping it wakes the start.
  std::unique_ptr<WorkspaceTimer> countdownStep;
  std::optional<Interruption> pendingInterruption;
  std::shared_ptr<QPromise<void>> ended = startedPromise<void>();
};

}  // namespace vorna
