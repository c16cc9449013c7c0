#include "workspace/FrameLossStatus.hpp"
#include "workspace/SoundMissingStatus.hpp"
#include "workspace/WorkspaceTake.hpp"

// What the take's screens could not capture or write new, and the sound its microphone's file
// holds silence for instead, told to the creator while the take records and kept with the
// take's records once it stops. Main thread only.

namespace vorna {

namespace {

SlotNames slotNames(const SourceDefinition& source1, const SourceDefinition& source2) {
  return {{SourceID::source1, source1.displayName}, {SourceID::source2, source2.displayName}};
}

// Where the segment `id` begins on the timeline; 0 when it is not there.
double segmentStart(const TimelineProject& timeline, const std::optional<Uuid>& id) {
  for (const RecordingSegment& segment : timeline.segments) {
    if (segment.id == id) return segment.startTime;
  }
  return 0;
}

// The audio record of the take recorded under the open segment (the running take's).
const AudioRecordingAsset* runningTakeSound(const TimelineProject& timeline, const AudioRecordingAssets& assets) {
  for (auto segment = timeline.segments.rbegin(); segment != timeline.segments.rend(); ++segment) {
    if (!segment->isOpen()) continue;
    for (const AudioRecordingAsset& asset : assets) {
      if (asset.segmentID == segment->id) return &asset;
    }
    return nullptr;
  }
  return nullptr;
}

}  // namespace

void WorkspaceTake::showLiveFrameLoss() {
  const std::string frames = vorna::frameLossStatus(
      workspace_.captureManager().frameCounts(),
      slotNames(workspace_.source(SourceID::source1), workspace_.source(SourceID::source2)), true);
  std::string sound;
  if (const AudioRecordingAsset* asset = runningTakeSound(workspace_.timeline(), workspace_.audioAssets())) {
    sound = soundMissingStatus(workspace_.captureManager().soundGaps(), asset->inputName,
                               segmentStart(workspace_.timeline(), asset->segmentID));
  }
  workspace_.setFrameLossStatus(takeLossStatus(frames, sound));
}

void WorkspaceTake::recordTakeFrameCounts(const CaptureStopResult& stopped) {
  std::map<SourceID, RecordedFrameCounts> counts;
  RawRecordingAssets records = workspace_.rawAssets();
  AudioRecordingAssets soundRecords = workspace_.audioAssets();
  bool recorded = false;
  bool soundRecorded = false;
  std::string sound;
  for (const CaptureFileOutcome& file : stopped.files) {
    if (!file.slot) {
      // The microphone's file: its stretches without sound go with its record.
      for (AudioRecordingAsset& record : soundRecords) {
        if (record.relativePath != file.relativePath) continue;
        soundRecorded = soundRecorded || record.soundGaps != file.soundGaps;
        record.soundGaps = file.soundGaps;
        sound =
            soundMissingStatus(file.soundGaps, record.inputName, segmentStart(workspace_.timeline(), record.segmentID));
      }
      continue;
    }
    if (!file.frameCounts) continue;
    counts[*file.slot] = *file.frameCounts;
    for (RawRecordingAsset& record : records) {
      if (record.sourceID != *file.slot || record.relativePath != file.relativePath) continue;
      record.frameCounts = file.frameCounts;
      recorded = true;
    }
  }
  if (recorded) workspace_.setRawAssets(std::move(records));
  if (soundRecorded) workspace_.setAudioAssets(std::move(soundRecords));
  workspace_.setFrameLossStatus(takeLossStatus(
      vorna::frameLossStatus(
          counts, slotNames(workspace_.source(SourceID::source1), workspace_.source(SourceID::source2)), false),
      sound));
}

}  // namespace vorna
