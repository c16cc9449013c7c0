/*
 * Checks how audio clips are picked for a timeline's segments and how the volume percentage steps.
 * Both tests call plain functions on hand-made values, so no window, model or audio file takes
 * part. Segments are matched to assets by key, while clip lengths come from a lookup that the
 * caller passes in.
 */
#include <gtest/gtest.h>

#include "ui/timeline/AudioTimelineClips.hpp"

namespace vorna {
namespace {

TEST(AudioTimelineClips, OnePerSegmentWithAudioByItsMediaKey) {
  const Uuid origin = Uuid::random();
  const RecordingSegment own{Uuid::random(), std::nullopt, 0, 4, 0};
  const RecordingSegment splitOff{Uuid::random(), origin, 4, 6, 2};  // plays its origin's audio
  const RecordingSegment silent{Uuid::random(), std::nullopt, 6, 7, 0};
  const RecordingSegment open{Uuid::random(), std::nullopt, 7, std::nullopt, 0};
  const auto asset = [](std::optional<Uuid> segment) {
    AudioRecordingAsset a;
    a.id = Uuid::random();
    a.segmentID = segment;
    a.relativePath = "Assets/gone.m4a";  // no file anywhere: the lane never looks
    return a;
  };
  // The list is out of segment order and holds decoys: an asset without a segment, a second one
  // for `own`, one filed under the split-off segment's own id and one for an unknown segment.
  const AudioRecordingAsset unsegmented = asset(std::nullopt);
  const AudioRecordingAsset ofOpen = asset(open.id);
  const AudioRecordingAsset ofOrigin = asset(origin);
  const AudioRecordingAsset ofOwn = asset(own.id);
  const AudioRecordingAsset secondOfOwn = asset(own.id);
  const AudioRecordingAsset ofSplitOffItself = asset(splitOff.id);  // not its media
  const AudioRecordingAsset ofGone = asset(Uuid::random());
  const std::vector assets = {unsegmented, ofOpen, ofOrigin, ofOwn, secondOfOwn, ofSplitOffItself, ofGone};
  const auto durations = [&](const Uuid& id) -> std::optional<double> {
    // One asset has a known length; the other clips must still appear, with nullopt as their
    // length.
    if (id == ofOwn.id) return 4.5;
    return std::nullopt;
  };

  const std::vector<AudioTimelineClip> clips = audioTimelineClips({own, splitOff, silent, open}, assets, durations);
  const std::vector<AudioTimelineClip> expected = {
      {own, ofOwn.id, 4.5}, {splitOff, ofOrigin.id, std::nullopt}, {open, ofOpen.id, std::nullopt}};
  EXPECT_EQ(clips, expected) << "in the segments' order, the first asset under each key";

  EXPECT_TRUE(audioTimelineClips({silent}, assets, durations).empty());
  EXPECT_TRUE(audioTimelineClips({own, splitOff}, {unsegmented, ofGone}, durations).empty());
}

TEST(AudioTimelineClips, VolumeSteps) {
  // 198 + 5 = 203 is capped at 200 and 3 - 5 = -2 at 0; a step outwards from a limit stays on it.
  struct Case {
    double percent, step, expected;
  } cases[] = {{100, -5, 95}, {3, -5, 0}, {198, 5, 200}, {200, 5, 200}, {0, -5, 0}};
  for (const Case& c : cases) EXPECT_EQ(steppedAudioVolumePercent(c.percent, c.step), c.expected) << c.percent;
  EXPECT_EQ(kResetAudioVolumePercent, 100);
}

}  // namespace
}  // namespace vorna
