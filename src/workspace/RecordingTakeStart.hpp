#pragma once

// The start of a take while it is under way, shared by the start itself, the interruption
// handlers, a Pause and closing's cancel (WorkspaceTake.cpp, WorkspaceTakeEnds.cpp). Main
// thread only.
//
// Its phases, in order: the permission gate, the countdown (when it is enabled), the wait for
// the held microphone's first sound, the capture start. The take is starting ("Starting…")
// from the end of the countdown, or from Record when there is none, until it records: a Pause
// then ends the take as soon as it records (`recorded`). The countdown, and the permission
// gate ahead of it, are not part of it: a Pause does nothing there.

#include <QFuture>
#include <QPromise>
#include <memory>
#include <optional>
#include <string>

#include "concurrency/Promises.hpp"
#include "workspace/WorkspaceTake.hpp"

namespace vorna {

struct WorkspaceTake::RecordingStart {
  enum class Phase { permissions, countdown, microphone, capture };

  // A recorder's report that came before the take was recording; no slot: the microphone.
  struct Interruption {
    std::optional<SourceID> slot;
    std::string message;
  };

  // Finishes `recorded`, when it has not, and `ended` when the start's task ends, whichever
  // way.
  class EndGuard {
   public:
    explicit EndGuard(std::shared_ptr<RecordingStart> start) : start_(std::move(start)) {}
    ~EndGuard() {
      start_->recorded->finish();
      start_->ended->finish();
    }
    EndGuard(const EndGuard&) = delete;
    EndGuard& operator=(const EndGuard&) = delete;

   private:
    std::shared_ptr<RecordingStart> start_;
  };

  // Whether the take is starting (see above).
  bool isStarting() const {
    if (cancelled || isRecording) return false;
    return phase != Phase::countdown && (phase != Phase::permissions || !hasCountdown);
  }

  RecordingState previousState = RecordingState::idle;
  Phase phase = Phase::permissions;
  // Whether the countdown runs after the permission gate; read at Record.
  bool hasCountdown = false;
  // Set once the take records: the start only waits for its first save then.
  bool isRecording = false;
  // Set by closing: the start changes nothing more and ends at its next step.
  bool cancelled = false;
  // The start's running timed wait (a second of the countdown, or the microphone's warm-up);
  // dropping it wakes the start.
  std::unique_ptr<WorkspaceTimer> countdownStep;
  std::optional<Interruption> pendingInterruption;
  // Finishes once the take records, or the start ends without a take.
  std::shared_ptr<QPromise<void>> recorded = startedPromise<void>();
  std::shared_ptr<QPromise<void>> ended = startedPromise<void>();
};

}  // namespace vorna
