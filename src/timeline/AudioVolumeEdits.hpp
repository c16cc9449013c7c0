#pragma once

// Volume overrides over ranges of the timeline. A volume is a percentage: 100 leaves the
// audio as recorded, the range is 0...200. Pure functions of values.
//
// Block ids are not unique: a block cut around a range keeps its id on its first part, and
// segment edits may copy blocks. Nothing here looks a block up by id.

#include <vector>

#include "document/AudioVolumeBlock.hpp"
#include "document/Date.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"

namespace vorna {

inline constexpr double kMinimumVolumePercent = 0;
inline constexpr double kMaximumVolumePercent = 200;
// Two block ends closer than this touch; two percentages closer than this are the same
// volume; a percentage closer than this to 100 sets no override.
inline constexpr double kVolumeTouchTolerance = 0.001;
inline constexpr double kVolumePercentTolerance = 0.001;

// Sets the volume `percent` (held within 0...200) over [start, end) of every segment's audio,
// the range held within 0...duration. A range shorter than the minimum span changes nothing
// and returns the timeline as it is. Otherwise, for each segment (its end being the duration
// while open) whose overlap with the range lasts at least the minimum span, the overlap is
// cut out of that segment's blocks and, unless the percent is 100 (within 0.001), one new
// block with a fresh id covers it. The blocks are then normalised and `updatedAt` becomes
// `now`, even when no segment overlapped. Setting 100 removes the overrides in the range.
TimelineProject settingAudioVolume(const TimelineProject& timeline, double percent, double start, double end, Date now);

// `block` with [start, end) of segment `segmentID` cut out. A block of another segment, or
// one that lies wholly before or after the range, comes back alone and unchanged. Otherwise
// the result holds the part before the range (the block's own id) and the part after it (a
// fresh id), where there are such parts, both with the percent held within 0...200; a block
// wholly inside the range yields nothing.
std::vector<AudioVolumeBlock> cuttingRange(const AudioVolumeBlock& block, const Uuid& segmentID, double start,
                                           double end);

// `cuttingRange` of every block in list order, concatenated. Works on any list of blocks,
// not only a timeline's own.
std::vector<AudioVolumeBlock> cuttingAudioVolumeBlocks(const std::vector<AudioVolumeBlock>& blocks,
                                                       const Uuid& segmentID, double start, double end);

// The canonical form of a list of blocks, which every edit that touches blocks ends with:
// blocks shorter than the minimum span are dropped, the rest are sorted stably by start time
// (blocks of different segments interleave), and a block is merged into the one before it in
// the result when both belong to the same segment, the earlier one's end and the later one's
// start are less than 0.001 s apart and their percentages differ by less than 0.001. The
// merged block keeps the earlier one's id and percent and takes the later one's end.
std::vector<AudioVolumeBlock> normalizedAudioVolumeBlocks(std::vector<AudioVolumeBlock> blocks);

// The volume in force over [start, end), as the volume read-out shows it: the percent of the
// last block (in list order, of any segment) that covers the range's midpoint; 100 when none
// does or when the range is shorter than the minimum span.
double audioVolumePercent(const TimelineProject& timeline, double start, double end);

}  // namespace vorna
