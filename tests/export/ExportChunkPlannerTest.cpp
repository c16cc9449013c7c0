/*
 * Checks how a timeline is cut into one chunk per export unit, each with its own timeline starting
 * at 0 and its own header. The fixture holds a grouped timeline that the tests adjust before they
 * call chunks(), which finds the units and passes each one to the planner. The results are then
 * compared piece by piece: segments, actions, shapes, volume blocks, and the composition a chunk
 * starts from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/TimelineProject.hpp"
#include "export/ExportChunkPlanner.hpp"
#include "timeline/SegmentExportUnits.hpp"

namespace vorna {
namespace {

// The media position equals the start, so a shifted segment still shows where it came from. An end
// of nullopt leaves the segment open.
RecordingSegment segment(double start, std::optional<double> end) {
  return RecordingSegment{Uuid::random(), std::nullopt, start, end, start};
}

TimelineAction zoomAction(double t, ZoomLevel level) {
  return TimelineAction{Uuid::random(), t, TimelineActionType::zoom(SourceID::source1, level)};
}

// Linked shapes are made with an end of 0 in these tests, and their expected spans run to the end
// of the chunk instead. The creation order of 7 is a marker that the copies must still carry.
ShapeClip shape(double start, double end, ShapeEndBehavior behavior = ShapeEndBehavior::fixed) {
  ShapeClip clip;
  clip.id = Uuid::random();
  clip.startTime = start;
  clip.endTime = end;
  clip.endBehavior = behavior;
  clip.creationOrder = 7;
  return clip;
}

// The chunk example of the chunk export: S1 (0-4 s), S2 (4-6 s) and S3 (6-10 s) with S2 and
// S3 grouped, and S4 (10-12 s): three chunks of 4, 6 and 2 s.
class ChunkTimelineTest : public ::testing::Test {
 protected:
  ChunkTimelineTest() {
    timeline.id = Uuid::random();
    timeline.createdAt = Date(1'000'000);
    // Differs from both createdAt and now, so a test can tell which date a chunk received.
    timeline.updatedAt = Date(1'000'100);
    timeline.duration = 12;
    timeline.segments = {s1, s2, s3, s4};
    timeline.segmentGroups = {RecordingSegmentGroup{Uuid::random(), {s2.id, s3.id}}};
    // Lies inside the second chunk (4 to 10 s), so its absence there shows that highlights are
    // removed and not merely out of range.
    timeline.highlights = {HighlightMarker{Uuid::random(), 5}};
    metadata.compositionState = CompositionState::defaultState();
  }

  // Builds the planner anew on each call, so changes a test has just made to the timeline are
  // taken in. The chunks come back in the order of the units.
  std::vector<ExportChunk> chunks() const {
    const ExportChunkPlanner planner(timeline);
    std::vector<ExportChunk> result;
    for (const auto& unit : segmentExportUnits(timeline)) result.push_back(planner.chunk(unit, metadata, now));
    return result;
  }

  // Each segment ends where the next one starts, so 4 and 10 s are chunk boundaries, and times
  // exactly on them test which side they fall on.
  RecordingSegment s1 = segment(0, 4), s2 = segment(4, 6), s3 = segment(6, 10), s4 = segment(10, 12);
  TimelineProject timeline;
  ProjectMetadata metadata;
  Date now = Date(2'000'000);
};

// The second chunk starts at 4 s, so 4 is taken from its timeline positions: S2 goes from 4-6 to
// 0-2 and S3 from 6-10 to 2-6.
TEST_F(ChunkTimelineTest, EachChunkIsItsUnitShiftedToZeroWithoutHighlightsOrGroups) {
  const auto units = segmentExportUnits(timeline);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_DOUBLE_EQ(chunkExportDuration(units[0], timeline.duration), 4);
  EXPECT_DOUBLE_EQ(chunkExportDuration(units[1], timeline.duration), 6);
  EXPECT_DOUBLE_EQ(chunkExportDuration(units[2], timeline.duration), 2);

  const auto result = chunks();
  ASSERT_EQ(result.size(), 3u);
  const TimelineProject& second = result[1].timeline;
  EXPECT_EQ(second.id, timeline.id);
  EXPECT_EQ(second.createdAt, timeline.createdAt);
  // The id and the creation date are carried over, but the update date is the one passed in for
  // the run.
  EXPECT_EQ(second.updatedAt, now);
  EXPECT_DOUBLE_EQ(second.duration, 6);
  ASSERT_EQ(second.segments.size(), 2u);
  EXPECT_EQ(second.segments[0].id, s2.id);
  EXPECT_DOUBLE_EQ(second.segments[0].startTime, 0);
  // The end is an optional, so comparing it with a number also fails when the segment was left
  // open.
  EXPECT_EQ(second.segments[0].endTime, 2.0);
  EXPECT_DOUBLE_EQ(second.segments[0].mediaStartTime, 4);  // the media position is kept
  EXPECT_DOUBLE_EQ(second.segments[1].startTime, 2);
  EXPECT_EQ(second.segments[1].endTime, 6.0);
  for (const ExportChunk& chunk : result) {
    EXPECT_TRUE(chunk.timeline.highlights.empty());
    EXPECT_TRUE(chunk.timeline.segmentGroups.empty());
  }
}

// An action exactly on a boundary belongs to the later chunk: the one at 4.0 s is absent from the
// first chunk and appears at 0 in the second.
TEST_F(ChunkTimelineTest, ActionsBelongToTheChunkTheyStartInAndShapeItsBase) {
  CompositionState wide = CompositionState::defaultState();
  wide.setPercent(SplitValue::fifty, SourceID::source1);
  const TimelineAction layoutBefore{Uuid::random(), 3.9, TimelineActionType::layout(wide)};
  const TimelineAction atSecondStart = zoomAction(4.0, ZoomLevel::oneFifty);
  const TimelineAction atThirdStart = zoomAction(10.0, ZoomLevel::twoHundred);
  const TimelineAction inSecond = zoomAction(5.0, ZoomLevel::oneHundred);
  // Stored out of time order: the chunk keeps the stored order.
  timeline.actions = {inSecond, atThirdStart, layoutBefore, atSecondStart};

  const auto result = chunks();
  ASSERT_EQ(result.size(), 3u);
  ASSERT_EQ(result[0].timeline.actions.size(), 1u);
  EXPECT_EQ(result[0].timeline.actions[0].id, layoutBefore.id);
  EXPECT_DOUBLE_EQ(result[0].timeline.actions[0].timestamp, 3.9);

  ASSERT_EQ(result[1].timeline.actions.size(), 2u);
  EXPECT_EQ(result[1].timeline.actions[0].id, inSecond.id);
  EXPECT_DOUBLE_EQ(result[1].timeline.actions[0].timestamp, 1);
  EXPECT_EQ(result[1].timeline.actions[1].id, atSecondStart.id);
  EXPECT_DOUBLE_EQ(result[1].timeline.actions[1].timestamp, 0);
  // The base of the second chunk holds the layout of 3.9 s and the zoom stamped at its start.
  CompositionState expected = wide;
  // The zoom at 5.0 s comes after the chunk's start, so it stays out of the base and acts only as
  // an action at 1 s.
  expected.zoom(SourceID::source1) = ZoomLevel::oneFifty;
  EXPECT_EQ(result[1].metadata.compositionState, expected);

  ASSERT_EQ(result[2].timeline.actions.size(), 1u);
  EXPECT_EQ(result[2].timeline.actions[0].id, atThirdStart.id);
  EXPECT_DOUBLE_EQ(result[2].timeline.actions[0].timestamp, 0);
  // The layout change at 3.9 s is one of the first chunk's own actions, so that chunk still starts
  // from the unchanged composition.
  EXPECT_EQ(result[0].metadata.compositionState, CompositionState::defaultState());
  // Everything else of the header is the run's.
  EXPECT_EQ(result[2].metadata.exportSettings, metadata.exportSettings);
  EXPECT_EQ(result[2].metadata.watermarkSettings, metadata.watermarkSettings);
}

TEST_F(ChunkTimelineTest, ShapesAreClippedShiftedAndDroppedBelowTheMinimumSpan) {
  struct Case {
    const char* what;
    ShapeClip shape;
    // Per chunk: the expected span, or none when the chunk has no copy.
    std::vector<std::optional<std::pair<double, double>>> spans;
    std::vector<bool> linked;
  };
  // The first two cases enclose the minimum span: 4 - 3.97 = 0.03 s is dropped and 4 - 3.9375 =
  // 0.0625 s is kept. The second value is exact in binary, so rounding can't tip the result. Only
  // the short piece is lost: the shape from 3.97 to 8 s still appears in the second chunk as 0 to
  // 4.
  const std::vector<Case> cases = {
      {"0.03 s of the first chunk is dropped there",
       shape(3.97, 8),
       {std::nullopt, {{0, 4}}, std::nullopt},
       {false, false, false}},
      {"0.0625 s is kept", shape(3.9375, 4.5), {{{3.9375, 4}}, {{0, 0.5}}, std::nullopt}, {false, false, false}},
      {"linked from 11 s stays linked in the last chunk",
       shape(11, 0, ShapeEndBehavior::linkedToTimelineEnd),
       {std::nullopt, std::nullopt, {{1, 2}}},
       {false, false, true}},
      {"linked from 3 s is linked in every chunk",
       shape(3, 0, ShapeEndBehavior::linkedToTimelineEnd),
       {{{3, 4}}, {{0, 6}}, {{0, 2}}},
       {true, true, true}},
      {"a fixed shape to the end never becomes linked",
       shape(3, 12),
       {{{3, 4}}, {{0, 6}}, {{0, 2}}},
       {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    timeline.shapeClips = {c.shape};
    const auto result = chunks();
    ASSERT_EQ(result.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto& clips = result[i].timeline.shapeClips;
      // No copy is expected here, so the list must be empty, and the checks below, which read its
      // first entry, are skipped.
      if (!c.spans[i]) {
        EXPECT_TRUE(clips.empty());
        continue;
      }
      ASSERT_EQ(clips.size(), 1u);
      EXPECT_EQ(clips[0].id, c.shape.id);
      EXPECT_EQ(clips[0].creationOrder, 7);
      EXPECT_NEAR(clips[0].startTime, c.spans[i]->first, 1e-9);
      EXPECT_NEAR(clips[0].endTime, c.spans[i]->second, 1e-9);
      // Reaching the end of a chunk isn't enough to be linked: the fixed shape from 3 to 12 s
      // fills the last chunk to its end and must stay fixed.
      EXPECT_EQ(clips[0].endBehavior == ShapeEndBehavior::linkedToTimelineEnd, c.linked[i]);
    }
  }
}

TEST_F(ChunkTimelineTest, VolumeBlocksAreClippedByTimeAndHeldWithinTheirRange) {
  const AudioVolumeBlock across{Uuid::random(), s1.id, 3, 5, 150};
  // Louder than the range allows: 250 comes out as 200 in the last chunk, while its span moves
  // from 11-11.5 to 1-1.5.
  const AudioVolumeBlock loud{Uuid::random(), s4.id, 11, 11.5, 250};
  // Ends exactly where the second chunk starts, so nothing of it is left there and it appears in
  // the first chunk only.
  const AudioVolumeBlock endsAtChunkStart{Uuid::random(), s1.id, 2, 4, 50};
  timeline.audioVolumeBlocks = {loud, across, endsAtChunkStart};

  const auto result = chunks();
  ASSERT_EQ(result.size(), 3u);
  ASSERT_EQ(result[0].timeline.audioVolumeBlocks.size(), 2u);
  EXPECT_EQ(result[0].timeline.audioVolumeBlocks[0], (AudioVolumeBlock{across.id, s1.id, 3, 4, 150}));
  // The block starting at 2 s follows the one starting at 3 s because the stored order is kept,
  // not sorted by time.
  EXPECT_EQ(result[0].timeline.audioVolumeBlocks[1], (AudioVolumeBlock{endsAtChunkStart.id, s1.id, 2, 4, 50}));
  // Chosen by time: the block of S1's audio reaches into the second chunk.
  ASSERT_EQ(result[1].timeline.audioVolumeBlocks.size(), 1u);
  EXPECT_EQ(result[1].timeline.audioVolumeBlocks[0], (AudioVolumeBlock{across.id, s1.id, 0, 1, 150}));
  ASSERT_EQ(result[2].timeline.audioVolumeBlocks.size(), 1u);
  EXPECT_EQ(result[2].timeline.audioVolumeBlocks[0], (AudioVolumeBlock{loud.id, s4.id, 1, 1.5, 200}));
}

TEST_F(ChunkTimelineTest, AnOpenSegmentIsClosedAtTheTimelineDuration) {
  timeline.segments = {segment(0, 4), segment(4, std::nullopt)};
  // The group names segments that were just replaced, so it is removed and each new segment forms
  // its own unit.
  timeline.segmentGroups.clear();
  timeline.duration = 7;
  const auto result = chunks();
  ASSERT_EQ(result.size(), 2u);
  EXPECT_DOUBLE_EQ(result[1].timeline.duration, 3);
  // The open segment starts at 4 s and the timeline lasts 7 s, so its end is written as 7 - 4 = 3.
  EXPECT_EQ(result[1].timeline.segments[0].endTime, 3.0);

  // A unit without segments: the empty timeline and the header as given.
  const ExportChunk none = makeExportChunk(timeline, RecordingSegmentExportUnit{Uuid::random(), {}}, metadata, now);
  EXPECT_EQ(none.timeline, TimelineProject::empty());
  EXPECT_EQ(none.metadata, metadata);
  EXPECT_EQ(chunkExportDuration(RecordingSegmentExportUnit{}, 7), 0);
}

}  // namespace
}  // namespace vorna
