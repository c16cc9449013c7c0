#include <gtest/gtest.h>

#include "ui/timeline/AudioTimelineClips.hpp"

namespace vorna {
namespace {

TEST(AudioTimelineClips, FromThePlanOrTheRecordedAssets) {
  const RecordingSegment first{Uuid::random(), std::nullopt, 0, 4, 0};
  const RecordingSegment second{Uuid::random(), std::nullopt, 4, std::nullopt, 0};
  const Uuid gone = Uuid::random();
  AudioRecordingAsset a;
  a.id = Uuid::random();
  a.segmentID = second.id;
  AudioRecordingAsset b;
  b.id = Uuid::random();
  b.segmentID = gone;
  AudioRecordingAsset unsegmented;
  unsegmented.id = Uuid::random();
  const std::map<Uuid, double> durations{{a.id, 6.5}};

  AudioPlaybackClip plan;
  plan.segments.push_back({b.id, gone, {}, 0, 1, 0});
  plan.segments.push_back({a.id, second.id, {}, 4, 2, 0});
  plan.segments.push_back({unsegmented.id, first.id, {}, 0, 4, 0});

  const auto fromPlan =
      audioTimelineClips(plan, RecordingState::paused, {first, second}, {a, b, unsegmented}, durations);
  ASSERT_EQ(fromPlan.size(), 2u) << "a piece whose segment is gone is skipped";
  EXPECT_EQ(fromPlan[0], (AudioTimelineClip{second, a.id, 6.5}));
  EXPECT_EQ(fromPlan[1], (AudioTimelineClip{first, unsegmented.id, std::nullopt}));

  const auto recording =
      audioTimelineClips(std::nullopt, RecordingState::recording, {first, second}, {a, b, unsegmented}, durations);
  ASSERT_EQ(recording.size(), 1u);
  EXPECT_EQ(recording[0], (AudioTimelineClip{second, a.id, 6.5}));

  EXPECT_TRUE(audioTimelineClips(std::nullopt, RecordingState::paused, {first, second}, {a}, durations).empty());
}

TEST(AudioTimelineClips, VolumeSteps) {
  struct Case {
    double percent, step, expected;
  } cases[] = {{100, -5, 95}, {3, -5, 0}, {198, 5, 200}, {200, 5, 200}, {0, -5, 0}};
  for (const Case& c : cases) EXPECT_EQ(steppedAudioVolumePercent(c.percent, c.step), c.expected) << c.percent;
  EXPECT_EQ(kResetAudioVolumePercent, 100);
}

}  // namespace
}  // namespace vorna
