#pragma once

#include <optional>
#include <string>
#include <vector>

#include "capture/SourceAssetRecorder.hpp"
#include "capture/WriterFinishStatus.hpp"
#include "document/AudioInputDefinition.hpp"
#include "document/AudioRecordingAsset.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/SourceDefinition.hpp"
#include "document/Uuid.hpp"

namespace vorna {

class ProjectStorageManager;

// What `CaptureRecordingManager::startRecording` records.
struct CaptureRecordingRequest {
  // The two slot bindings; a binding without a kind is not recorded. Each is recorded as the
  // slot of its field, whatever its own `id` says.
  SourceDefinition source1 = SourceDefinition::placeholder(SourceID::source1);
  SourceDefinition source2 = SourceDefinition::placeholder(SourceID::source2);
  // The selected microphone; none, or an empty `id`, records no audio.
  std::optional<AudioInputDefinition> audioInput;
  // The open project's storage; must outlive the start. None fails the start at once.
  ProjectStorageManager* projectStore = nullptr;
  // The recording segment the take belongs to; it names the files.
  std::optional<Uuid> segmentID;
  // The project's asset records: a file one of them names is never removed to make room for a
  // new recording (the start fails instead).
  std::vector<RawRecordingAsset> rawAssets;
  std::vector<AudioRecordingAsset> audioAssets;
  // Main-thread callbacks: the slots' live pictures, the slots' interruptions, the microphone's.
  RecordingFrameCallback onFrame;
  RecordingInterruptionCallback onInterruption;
  AudioInterruptionCallback onAudioInterruption;
};

// How one file of a take ended when the take was stopped.
struct CaptureFileOutcome {
  std::optional<SourceID> slot;  // none: the microphone's file
  std::string relativePath;      // as in the take's asset record
  WriterFinishStatus status = WriterFinishStatus::noFile;
  // How the file's intervals were filled, for a file with a frame every interval (a screen's).
  std::optional<RecordedFrameCounts> frameCounts = std::nullopt;
  // The microphone's file: seconds of silence at its end in place of sound captured up to the
  // stop that never came.
  double soundMissingAtEnd = 0;
  // The microphone's file: where it holds silence in place of sound that never came.
  std::vector<SoundGap> soundGaps = {};

  // Every frame or sample taken is in the file, which is closed and readable.
  bool isComplete() const { return status == WriterFinishStatus::complete; }
  friend bool operator==(const CaptureFileOutcome&, const CaptureFileOutcome&) = default;
};

// What `CaptureRecordingManager::stopAll` finished: one outcome per recorder, slots in slot
// order, then the microphone.
struct CaptureStopResult {
  std::vector<CaptureFileOutcome> files;
};

// What a successful start recorded.
struct CaptureRecordingResult {
  // One record per slot that started, in slot order.
  std::vector<RawRecordingAsset> rawAssets;
  // The microphone's record, when a microphone was recorded.
  std::optional<AudioRecordingAsset> audioAsset;
};

}  // namespace vorna
