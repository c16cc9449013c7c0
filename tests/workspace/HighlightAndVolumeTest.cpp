// Highlight markers at the cursor and the audio volume over the In/Out range or the selected
// chunks, with the package read back.
#include <gtest/gtest.h>

#include <limits>

#include "EditingTestSupport.hpp"

namespace vorna {
namespace {

using test::EditingModelTest;
using test::timelineOf;

// Fixture for the volume tests. Its chunks span 0 to 4 s and 4 to 10 s, with the cursor at 2 s,
// and the times the tests expect follow from these numbers.
class HighlightAndVolumeTest : public EditingModelTest {
 protected:
  // A paused workspace on two chunks of 4 s and 6 s with one recorded microphone file.
  std::unique_ptr<RecordingWorkspaceModel> modelWithAudio(bool hasAudio = true) {
    auto model = pausedModel(timelineOf({4, 6}), 2);
    if (hasAudio) {
      // The asset belongs to the first chunk only, yet a test below changes the volume of the
      // second: one recorded audio asset anywhere is enough to allow it.
      AudioRecordingAsset asset;
      asset.id = Uuid::random();
      asset.segmentID = model->timeline().segments[0].id;
      asset.relativePath = "Assets/audio.m4a";
      model->setAudioAssets({asset});
    }
    return model;
  }
};

TEST_F(HighlightAndVolumeTest, AHighlightStandsAtTheCursorUnclamped) {
  // The cursor stands 2.5 s past the end of the 10 s timeline, so clamping would show as a marker
  // at 10.
  const auto model = pausedModel(timelineOf({10}), 12.5);
  model->laneEditing().addHighlightMarker();
  ASSERT_EQ(model->timeline().highlights.size(), 1u);
  EXPECT_EQ(model->timeline().highlights[0].timestamp, 12.5);
  EXPECT_EQ(model->playback().playbackTime(), 12.5) << "no reconciliation";
  EXPECT_EQ(savedTimeline().highlights, model->timeline().highlights);
  EXPECT_EQ(model->editing().undoStack().size(), 1u);

  // During playback the call must add nothing, so the count stays at one.
  model->playback().setIsPlaybackPlaying(true);
  model->laneEditing().addHighlightMarker();
  EXPECT_EQ(model->timeline().highlights.size(), 1u);
}

TEST_F(HighlightAndVolumeTest, VolumeOverTheRangeIsClampedAndASmallChangeDoesNothing) {
  const auto model = modelWithAudio();
  // The ends are set in reverse order on purpose; the range still reads as 1 to 5 further down.
  model->editing().setEditRangeStart(5);
  model->editing().setEditRangeEnd(1);
  ASSERT_TRUE(model->laneEditing().canAdjustAudioVolume());
  EXPECT_EQ(model->laneEditing().audioVolumePercent(), 100);

  // A difference of 0.0005 from the current 100 counts as no change: no block, no undo step and no
  // write to the package.
  model->laneEditing().setAudioVolume(100.0005);
  EXPECT_TRUE(model->timeline().audioVolumeBlocks.empty());
  EXPECT_TRUE(model->editing().undoStack().empty());
  EXPECT_FALSE(packageWritten());
  // NaN compares false with every number, so limits and difference checks can let it through; it
  // must not leave an undo step either.
  model->laneEditing().setAudioVolume(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(model->editing().undoStack().empty());

  // 250 is held to 200. The range 1 to 5 crosses the cut at 4 s, hence two blocks.
  model->laneEditing().setAudioVolume(250);
  EXPECT_EQ(model->laneEditing().audioVolumePercent(), 200);
  ASSERT_EQ(model->timeline().audioVolumeBlocks.size(), 2u) << "one block per segment the range crosses";
  EXPECT_EQ(model->timeline().audioVolumeBlocks[0].volumePercent, 200);
  EXPECT_EQ(savedTimeline().audioVolumeBlocks, model->timeline().audioVolumeBlocks);
  EXPECT_EQ(model->editing().editRange(), (TimeRange{1, 5})) << "the range stays";
  EXPECT_EQ(model->playback().playbackTime(), 2);

  model->laneEditing().setAudioVolume(-20);
  EXPECT_EQ(model->laneEditing().audioVolumePercent(), 0);
  // One undo step for each of the two changes that took effect; the two ignored calls left none.
  EXPECT_EQ(model->editing().undoStack().size(), 2u);
}

TEST_F(HighlightAndVolumeTest, AShortRangeFallsBackToTheSelectedChunks) {
  const auto model = modelWithAudio();
  model->editing().setEditRangeStart(1);
  // A range of 0.03 s is too short to use, so the selection decides instead.
  model->editing().setEditRangeEnd(1.03);
  EXPECT_FALSE(model->laneEditing().canAdjustAudioVolume()) << "no chunk selected either";
  model->editing().selectSegment(model->timeline().segments[1].id, false);
  ASSERT_TRUE(model->laneEditing().canAdjustAudioVolume());
  model->laneEditing().setAudioVolume(50);
  ASSERT_EQ(model->timeline().audioVolumeBlocks.size(), 1u);
  EXPECT_EQ(model->timeline().audioVolumeBlocks[0].segmentID, model->timeline().segments[1].id);
  // The block covers the whole selected chunk, 4 to 10 s, and neither the short range nor the
  // cursor in the first chunk plays a part.
  EXPECT_EQ(model->timeline().audioVolumeBlocks[0].startTime, 4);
  EXPECT_EQ(model->timeline().audioVolumeBlocks[0].endTime, 10);
  EXPECT_EQ(model->laneEditing().audioVolumePercent(), 50);
}

TEST_F(HighlightAndVolumeTest, WithoutRecordedAudioTheVolumeIsAHundredAndCannotChange) {
  const auto model = modelWithAudio(false);
  TimelineProject timeline = model->timeline();
  // A stored 30% block on the selected chunk proves that the 100 below comes from the lack of
  // audio, not from a lack of blocks.
  timeline.audioVolumeBlocks.push_back({Uuid::random(), timeline.segments[0].id, 0, 4, 30});
  model->setTimeline(timeline);
  model->editing().selectSegment(timeline.segments[0].id, false);
  EXPECT_EQ(model->laneEditing().audioVolumePercent(), 100);
  EXPECT_FALSE(model->laneEditing().canAdjustAudioVolume());
  model->laneEditing().setAudioVolume(60);
  // Comparing the whole timeline also shows that the refused change left the 30% block as it was.
  EXPECT_EQ(model->timeline(), timeline);
}

}  // namespace
}  // namespace vorna
