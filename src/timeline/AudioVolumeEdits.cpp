/*
 * Sets a volume over a time range by cutting the range out of the blocks of each segment it
 * overlaps and adding a replacement, and reads a volume back at a range's midpoint. Edits work on
 * copies and end in normalisation, whose start order the read-back then searches from the back.
 */
#include "timeline/AudioVolumeEdits.hpp"

#include <algorithm>
#include <cmath>

#include "timeline/TimeTolerance.hpp"

namespace vorna {
namespace {

double clampedPercent(double percent) {
  return std::min(std::max(percent, kMinimumVolumePercent), kMaximumVolumePercent);
}

}  // namespace

TimelineProject settingAudioVolume(const TimelineProject& timeline, double percent, double start, double end,
                                   Date now) {
  const double duration = timeline.duration;
  const double rangeStart = std::min(std::max(start, 0.0), duration);
  const double rangeEnd = std::min(std::max(end, 0.0), duration);
  if (!lastsMinimumSpan(rangeStart, rangeEnd)) return timeline;
  const double volume = clampedPercent(percent);
  // At 100 the cut alone is enough, because a time without a block reads as 100.
  const bool setsOverride = !(std::abs(volume - 100) < kVolumePercentTolerance);

  std::vector<AudioVolumeBlock> blocks = timeline.audioVolumeBlocks;
  for (const RecordingSegment& segment : timeline.segments) {
    const double a = std::max(segment.startTime, rangeStart);
    const double b = std::min(segment.effectiveEnd(duration), rangeEnd);
    if (!lastsMinimumSpan(a, b)) continue;
    // The cut comes before the new block, so the two never overlap within the segment. Setting 150
    // over 4-6 inside a block of 50 over 0-10 leaves 50 over 0-4, 150 over 4-6 and 50 over 6-10.
    blocks = cuttingAudioVolumeBlocks(blocks, segment.id, a, b);
    if (setsOverride) blocks.push_back({Uuid::random(), segment.id, a, b, volume});
  }

  TimelineProject result = timeline;
  result.audioVolumeBlocks = normalizedAudioVolumeBlocks(std::move(blocks));
  result.updatedAt = now;
  return result;
}

std::vector<AudioVolumeBlock> cuttingRange(const AudioVolumeBlock& block, const Uuid& segmentID, double start,
                                           double end) {
  if (block.segmentID != segmentID || block.endTime <= start || block.startTime >= end) return {block};
  std::vector<AudioVolumeBlock> parts;
  if (block.startTime < start) {
    parts.push_back({block.id, block.segmentID, block.startTime, start, clampedPercent(block.volumePercent)});
  }
  // The part after the range gets its own id because the part before it may already carry the
  // block's.
  if (block.endTime > end) {
    parts.push_back({Uuid::random(), block.segmentID, end, block.endTime, clampedPercent(block.volumePercent)});
  }
  return parts;
}

std::vector<AudioVolumeBlock> cuttingAudioVolumeBlocks(const std::vector<AudioVolumeBlock>& blocks,
                                                       const Uuid& segmentID, double start, double end) {
  std::vector<AudioVolumeBlock> result;
  result.reserve(blocks.size() + 1);
  for (const AudioVolumeBlock& block : blocks) {
    for (AudioVolumeBlock& part : cuttingRange(block, segmentID, start, end)) result.push_back(std::move(part));
  }
  return result;
}

std::vector<AudioVolumeBlock> normalizedAudioVolumeBlocks(std::vector<AudioVolumeBlock> blocks) {
  std::erase_if(blocks,
                [](const AudioVolumeBlock& block) { return !lastsMinimumSpan(block.startTime, block.endTime); });
  std::stable_sort(blocks.begin(), blocks.end(), [](const AudioVolumeBlock& lhs, const AudioVolumeBlock& rhs) {
    return lhs.startTime < rhs.startTime;
  });

  std::vector<AudioVolumeBlock> result;
  result.reserve(blocks.size());
  // Each block is compared only with the last one kept, whose end grows with every merge, so a run
  // of touching blocks folds into one: 0-2, 2-4 and 4-6 become 0-6. Percentages are compared with
  // that of the first block in the run. A block of another segment sorted in between prevents the
  // merge.
  for (AudioVolumeBlock& block : blocks) {
    if (!result.empty()) {
      AudioVolumeBlock& last = result.back();
      if (last.segmentID == block.segmentID && std::abs(last.endTime - block.startTime) < kVolumeTouchTolerance &&
          std::abs(last.volumePercent - block.volumePercent) < kVolumePercentTolerance) {
        last.endTime = block.endTime;
        continue;
      }
    }
    result.push_back(std::move(block));
  }
  return result;
}

double audioVolumePercent(const TimelineProject& timeline, double start, double end) {
  if (!lastsMinimumSpan(start, end)) return 100;
  const double mid = (start + end) / 2;
  const auto& blocks = timeline.audioVolumeBlocks;
  // Searching from the back lets the block with the latest start win where several cover the
  // midpoint of a list sorted by start.
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    if (block->startTime <= mid && mid < block->endTime) return block->volumePercent;
  }
  return 100;
}

}  // namespace vorna
