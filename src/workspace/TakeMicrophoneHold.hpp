#pragma once

#include <QFuture>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "workspace/WorkspaceClock.hpp"

class QObject;

namespace vorna {

class MicrophoneCaptureBackend;
class MicrophoneHold;

// Keeps the selected microphone open only while a take is near. An open microphone lights the
// desktop's microphone indicator, switches a Bluetooth headset to its call profile (everything
// heard through it drops to call quality) and keeps the device from suspending, so it is not
// held while the creator edits, plays or exports. A take's sound must still begin with its
// first instant, and two takes in a row must join without a silence, which a stream opened
// with the take cannot give (its first samples come late); so:
// - while a take is near (`setTakeNear(true)`: from the Record press, through the countdown,
//   the capture's start and the take, to its stop), the selected microphone is held
//   (`MicrophoneCaptureBackend::keepReady`);
// - once it is no longer near, it stays held for `kKeptAfterTake` more, so that the next take
//   of a creator recording take after take still joins; then it is let go. A take that comes
//   near meanwhile keeps it;
// - a held microphone follows the selection at once; no selection lets it go.
//
// `delivering` tells the start when the held stream gives sound: the countdown is time enough;
// without one the start waits for it (bounded by the caller).
//
// Main thread only. The timer belongs to `owner`, which must outlive this object; the backend
// too.
class TakeMicrophoneHold {
 public:
  static constexpr std::chrono::seconds kKeptAfterTake{60};

  TakeMicrophoneHold(MicrophoneCaptureBackend& microphones, WorkspaceClock& clock, QObject& owner);
  ~TakeMicrophoneHold();
  TakeMicrophoneHold(const TakeMicrophoneHold&) = delete;
  TakeMicrophoneHold& operator=(const TakeMicrophoneHold&) = delete;

  // The selected microphone's identifier; none when no audio input is enabled.
  void select(std::optional<std::string> microphoneID);
  // Whether a take is near now. Calling it again with the same value changes nothing.
  void setTakeNear(bool near);

  // Whether a microphone is held now.
  bool isHeld() const { return hold_ != nullptr; }
  // Finishes once the held microphone delivers sound, or cannot (see `MicrophoneHold`); at once
  // when none is held or the backend keeps none running.
  QFuture<void> delivering() const;

 private:
  void holdSelected();
  void letGo();

  MicrophoneCaptureBackend& microphones_;
  WorkspaceClock& clock_;
  QObject& owner_;
  std::optional<std::string> selected_;
  bool near_ = false;
  std::optional<std::string> heldID_;
  std::unique_ptr<MicrophoneHold> hold_;
  std::unique_ptr<WorkspaceTimer> release_;  // runs while the hold outlasts a take
};

}  // namespace vorna
