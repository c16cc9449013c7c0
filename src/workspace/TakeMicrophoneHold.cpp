/*
 * Keeps the selected microphone ready from when a take is near until kKeptAfterTake has passed
 * after it. Selecting a microphone opens nothing by itself; it switches the hold only when one
 * exists or a take is near.
 */
#include "workspace/TakeMicrophoneHold.hpp"

#include <utility>

#include "capture/MicrophoneCaptureBackend.hpp"
#include "concurrency/Promises.hpp"

namespace vorna {

TakeMicrophoneHold::TakeMicrophoneHold(MicrophoneCaptureBackend& microphones, WorkspaceClock& clock, QObject& owner)
    : microphones_(microphones), clock_(clock), owner_(owner) {}

TakeMicrophoneHold::~TakeMicrophoneHold() = default;

void TakeMicrophoneHold::select(std::optional<std::string> microphoneID) {
  selected_ = std::move(microphoneID);
  if (!selected_) {
    letGo();
    return;
  }
  if (hold_ || near_) holdSelected();
}

void TakeMicrophoneHold::setTakeNear(bool near) {
  if (near == near_) return;
  near_ = near;
  if (near) {
    // Drops the pending release first, or the timer of the previous take would let go of the
    // microphone during this one.
    release_.reset();
    holdSelected();
    return;
  }
  if (!hold_) return;
  release_ = clock_.startOneShot(owner_, kKeptAfterTake, [this] { letGo(); });
}

QFuture<void> TakeMicrophoneHold::delivering() const { return hold_ ? hold_->delivering() : finishedFuture(); }

void TakeMicrophoneHold::holdSelected() {
  if (!selected_) return;
  // heldID_ is empty when keepReady gave no hold, so a later call tries again.
  if (hold_ && heldID_ == selected_) return;
  // The new hold is made before the old one goes: a backend that keeps one stream switches it.
  std::unique_ptr<MicrophoneHold> previous = std::move(hold_);
  hold_ = microphones_.keepReady(*selected_);
  heldID_ = hold_ ? selected_ : std::nullopt;
}

void TakeMicrophoneHold::letGo() {
  release_.reset();
  hold_.reset();
  heldID_.reset();
}

}  // namespace vorna
