#include "workspace/FrameLossStatus.hpp"
#include "workspace/WorkspaceTake.hpp"

// What the take's screens could not capture or write new, told to the creator while the take
// records and kept with the take's records once it stops. Main thread only.

namespace vorna {

namespace {

SlotNames slotNames(const SourceDefinition& source1, const SourceDefinition& source2) {
  return {{SourceID::source1, source1.displayName}, {SourceID::source2, source2.displayName}};
}

}  // namespace

void WorkspaceTake::showLiveFrameLoss() {
  workspace_.setFrameLossStatus(vorna::frameLossStatus(
      workspace_.captureManager().frameCounts(),
      slotNames(workspace_.source(SourceID::source1), workspace_.source(SourceID::source2)), true));
}

void WorkspaceTake::recordTakeFrameCounts(const CaptureStopResult& stopped) {
  std::map<SourceID, RecordedFrameCounts> counts;
  RawRecordingAssets records = workspace_.rawAssets();
  bool recorded = false;
  for (const CaptureFileOutcome& file : stopped.files) {
    if (!file.slot || !file.frameCounts) continue;
    counts[*file.slot] = *file.frameCounts;
    for (RawRecordingAsset& record : records) {
      if (record.sourceID != *file.slot || record.relativePath != file.relativePath) continue;
      record.frameCounts = file.frameCounts;
      recorded = true;
    }
  }
  if (recorded) workspace_.setRawAssets(std::move(records));
  workspace_.setFrameLossStatus(vorna::frameLossStatus(
      counts, slotNames(workspace_.source(SourceID::source1), workspace_.source(SourceID::source2)), false));
}

}  // namespace vorna
