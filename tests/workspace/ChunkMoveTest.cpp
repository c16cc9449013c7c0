// Chunks, the drop index and marker of a chunk drag, and the move: dropped before another
// chunk, dropped at its own place (no trace at all), and refused.
#include <gtest/gtest.h>

#include <limits>

#include "EditingTestSupport.hpp"

namespace vorna {
namespace {

using test::EditingModelTest;
using test::timelineOf;

// Takes dragged segment ids through the steps of a chunk drag: the chunks of the timeline, the
// drop index for a pointer time, the marker drawn at that index, and the move itself. An index
// counts positions among the chunks that stay, not among all chunks, and a marker gives a time on
// the timeline as it stands before the move. Most tests start from a paused model and compare
// exact timelines, because a move must carry actions, groups, selection, playhead and undo history
// along together. Refused and pointless moves are checked by what they leave untouched, the saved
// package included.
class ChunkMoveTest : public EditingModelTest {
 protected:
  // Returns the chunk ids in the order the model lists them. A grouped chunk answers with the id
  // of its group and a lone segment with its own, so one list shows both the order and the
  // grouping.
  static std::vector<Uuid> unitIDs(const RecordingWorkspaceModel& model) {
    std::vector<Uuid> ids;
    for (const RecordingSegmentExportUnit& unit : model.editing().segmentExportUnits()) ids.push_back(unit.id);
    return ids;
  }
};

TEST_F(ChunkMoveTest, AGroupIsOneChunkAndEveryOtherSegmentOneOfItsOwn) {
  // The lengths put the segment edges at 0, 1, 3, 6 and 10 s. The group joins the second and third
  // segments, so its chunk runs from 1 to 6 s and stands between two single ones.
  TimelineProject timeline = timelineOf({1, 2, 3, 4});
  const std::vector<Uuid> s = test::segmentIDs(timeline);
  const Uuid group = Uuid::random();
  timeline.segmentGroups.push_back({group, {s[1], s[2]}});
  const auto model = pausedModel(timeline);
  const auto units = model->editing().segmentExportUnits();
  EXPECT_EQ(unitIDs(*model), (std::vector<Uuid>{s[0], group, s[3]}));
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[1].segments, (std::vector<RecordingSegment>{timeline.segments[1], timeline.segments[2]}));
  EXPECT_EQ(units[1].timeRange(timeline.duration), (TimeSpan{1, 6}));
}

// A group of a segment and a zero-length one is no chunk: the segment is a chunk of its own
// and the zero-length one belongs to none.
TEST_F(ChunkMoveTest, AGroupWithAZeroLengthMemberIsNoChunk) {
  // The middle segment starts and ends at 2 s. Without it the group has one usable member left, so
  // the first chunk must answer with that segment's id and not with the group's.
  TimelineProject timeline = timelineOf({2, 0, 3});
  const std::vector<Uuid> s = test::segmentIDs(timeline);
  timeline.segmentGroups.push_back({Uuid::random(), {s[0], s[1]}});
  const auto model = pausedModel(timeline);
  EXPECT_EQ(unitIDs(*model), (std::vector<Uuid>{s[0], s[2]}));
}

TEST_F(ChunkMoveTest, DropIndicesAndMarkers) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Marker 0 stands at the start of the first staying chunk, marker i at the start of staying
  // chunk i, and the last at the end of the last one. The gap left by the dragged chunk is not
  // closed: with the first of three 2 s chunks dragged, the markers are 2, 4 and 6. A pointer at
  // 3.1 is 0.9 s from 4 and 1.1 s from 2, so it gets index 1.
  const struct {
    const char* what;
    std::vector<double> lengths;
    std::size_t dragged;  // index of the dragged segment
    double pointer;
    std::optional<std::ptrdiff_t> index;
    // An empty entry is an index without a marker, which the pointer cannot choose either. In the
    // case with 0.03 s in the middle, the point at 2 is only 0.01 s from the pointer at 2.01, yet
    // the drop goes to index 2 at 2.03.
    std::vector<std::optional<double>> markers;  // per index 0...n of the staying chunks
  } cases[] = {
      {"halfway between two markers: the lower index", {2, 2, 2}, 2, 1, 0, {0, 2, 4}},
      {"halfway between the last two", {2, 2, 2}, 2, 3, 1, {0, 2, 4}},
      {"nearest to the pointer", {2, 2, 2}, 0, 3.1, 1, {2, 4, 6}},
      {"its own place", {2, 2, 2}, 1, 2.2, 1, {0, 4, 6}},
      {"beyond the end: the last index", {2, 2, 2}, 0, 100, 2, {2, 4, 6}},
      {"before the start: the first index", {2, 2, 2}, 2, -5, 0, {0, 2, 4}},
      {"a single chunk", {2}, 0, 1, std::nullopt, {0}},
      {"a pointer time that is not finite", {2, 2}, 0, nan, std::nullopt, {2, 4}},
      {"an infinite pointer time", {2, 2}, 0, inf, std::nullopt, {2, 4}},
      {"a short chunk first puts index 0 at 0", {0.03, 2, 2}, 2, 0.01, 0, {0, 0.03, 2.03}},
      {"a short chunk in the middle removes the point before it",
       {2, 0.03, 2, 2},
       3,
       2.01,
       2,
       {0, std::nullopt, 2.03, 4.03}},
      {"a short chunk last puts the last index at the end", {2, 2, 0.03}, 1, 3.99, 2, {0, std::nullopt, 4.03}},
  };
  for (const auto& c : cases) {
    const TimelineProject timeline = timelineOf(c.lengths);
    const auto model = pausedModel(timeline);
    const UuidSet dragged{timeline.segments[c.dragged].id};
    EXPECT_EQ(model->editing().segmentDropIndex(dragged, c.pointer), c.index) << c.what;
    // Markers are checked for every index of the case, also where there is no drop index: a lone
    // chunk or a pointer time that is not finite still has markers.
    for (std::size_t i = 0; i < c.markers.size(); ++i) {
      const std::optional<double> marker =
          model->editing().segmentDropMarkerTime(dragged, static_cast<std::ptrdiff_t>(i));
      // Presence is compared first and ends the test on a mismatch, so the expected value read
      // below exists whenever the marker does.
      ASSERT_EQ(marker.has_value(), c.markers[i].has_value()) << c.what << ", index " << i;
      if (marker) {
        // Markers are sums of segment lengths such as 0.03 + 2, so they are compared within a
        // tolerance far smaller than the shortest chunk in the table.
        EXPECT_NEAR(*marker, *c.markers[i], 1e-12) << c.what << ", index " << i;
      }
    }
  }
}

TEST_F(ChunkMoveTest, NoDropIndexWithoutSomethingToDragOrSomewhereToGo) {
  // Dragging the first of the two chunks leaves the second, from 2 to 4 s, with markers at 2 and
  // 4. Index -4 is therefore read as 0 and index 9 as 1. With both dragged no chunk stays, and the
  // marker falls back to 0 while the drop index is absent.
  const TimelineProject timeline = timelineOf({2, 2});
  const auto model = pausedModel(timeline);
  EXPECT_FALSE(model->editing().segmentDropIndex({}, 1));
  EXPECT_FALSE(model->editing().segmentDropIndex({Uuid::random()}, 1)) << "no chunk holds the id";
  EXPECT_FALSE(model->editing().segmentDropIndex({timeline.segments[0].id, timeline.segments[1].id}, 1))
      << "all dragged";
  EXPECT_EQ(model->editing().segmentDropMarkerTime({timeline.segments[0].id, timeline.segments[1].id}, 3), 0)
      << "no chunk stays";
  EXPECT_EQ(model->editing().segmentDropMarkerTime({timeline.segments[0].id}, -4), 2) << "the index is clamped";
  EXPECT_EQ(model->editing().segmentDropMarkerTime({timeline.segments[0].id}, 9), 4) << "the index is clamped";
}

// A (0-2 s, zoomed at 1 s) then B (2-5 s); B is dragged to the start while paused.
TEST_F(ChunkMoveTest, BDraggedBeforeAComesFirstSelectedWithThePlayheadOnIt) {
  TimelineProject timeline = timelineOf({2, 3});
  const Uuid a = timeline.segments[0].id, b = timeline.segments[1].id;
  const Uuid zoom = Uuid::random();
  timeline.actions.push_back({zoom, 1, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)});
  const auto model = pausedModel(timeline, 4);
  // A is selected while B is the one picked up. The drag must take B alone, and the move must then
  // hand the selection over to B.
  model->editing().selectSegment(a, false);

  const UuidSet dragged = model->editing().segmentIDsToDrag(b);
  ASSERT_EQ(dragged, UuidSet{b});
  const auto index = model->editing().segmentDropIndex(dragged, 0);
  ASSERT_EQ(index, 0);
  EXPECT_EQ(model->editing().segmentDropMarkerTime(dragged, *index), 0);
  model->editing().moveSegments(dragged, *index);

  // B takes 3 s, so A now starts at 3. The zoom sat 1 s into A and must land at 3 + 1 = 4, which
  // the saved timeline confirms below.
  EXPECT_EQ(test::segmentStarts(model->timeline()), (std::vector<std::pair<Uuid, double>>{{b, 0}, {a, 3}}));
  EXPECT_EQ(model->editing().selectedSegmentIDs(), UuidSet{b});
  EXPECT_EQ(model->editing().selectedSegmentID(), b);
  EXPECT_EQ(model->playback().playbackTime(), 0);
  EXPECT_EQ(model->elapsedTime(), 5);
  // One move is one undo step, and that step holds the whole timeline from before it.
  EXPECT_EQ(model->editing().undoStack(), std::vector<TimelineProject>{timeline});
  EXPECT_TRUE(model->editing().redoStack().empty());

  const TimelineProject saved = savedTimeline();
  EXPECT_EQ(test::segmentStarts(saved), test::segmentStarts(model->timeline()));
  const auto movedZoom = std::find_if(saved.actions.begin(), saved.actions.end(),
                                      [&](const TimelineAction& action) { return action.id == zoom; });
  ASSERT_NE(movedZoom, saved.actions.end());
  EXPECT_EQ(movedZoom->timestamp, 4) << "the zoom travels with A";

  // Undo brings back the timeline, zoom included, but not the earlier selection: B stays selected
  // although A was selected before the drag.
  model->editing().undo();
  EXPECT_EQ(model->timeline(), timeline);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), UuidSet{b});
}

TEST_F(ChunkMoveTest, AGroupMovesAsOneChunk) {
  TimelineProject timeline = timelineOf({1, 2, 3});
  const std::vector<Uuid> s = test::segmentIDs(timeline);
  const Uuid group = Uuid::random();
  timeline.segmentGroups.push_back({group, {s[1], s[2]}});
  const auto model = pausedModel(timeline);
  model->setRecordingState(RecordingState::playback);  // stopped playback: the cursor follows too
  // One member is selected, yet both must move and end up selected, with the clicked one still
  // primary. The group lands at 0 with its members at 0 and 2, and the 1 s segment follows at 5.
  model->editing().selectSegment(s[2], false);
  model->editing().moveSegments(model->editing().selectedSegmentIDs(),
                                0);  // the selection itself, which the move replaces
  EXPECT_EQ(test::segmentStarts(savedTimeline()),
            (std::vector<std::pair<Uuid, double>>{{s[1], 0}, {s[2], 2}, {s[0], 5}}));
  EXPECT_EQ(savedTimeline().segmentGroups, (std::vector<RecordingSegmentGroup>{{group, {s[1], s[2]}}}));
  EXPECT_EQ(model->editing().selectedSegmentIDs(), (UuidSet{s[1], s[2]}));
  EXPECT_EQ(model->editing().selectedSegmentID(), s[2]) << "the primary stays";
  EXPECT_EQ(model->playback().playbackTime(), 0);
}

TEST_F(ChunkMoveTest, ADropAtTheChunksOwnPlaceLeavesNoTrace) {
  const TimelineProject timeline = timelineOf({2, 2, 2});
  const Uuid a = timeline.segments[0].id, b = timeline.segments[1].id;
  const auto model = pausedModel(timeline);
  // These three steps leave history on both sides: B, C, A is current, with one step to undo and
  // one to redo. A drop that recorded an edit or discarded the redo step would then show.
  model->editing().moveSegments({a}, 2);  // B, C, A
  model->editing().moveSegments({a}, 0);  // A, B, C again
  model->editing().undo();                // B, C, A with one step each way
  // Both stacks are copied here, so the comparisons after the drop are against their earlier
  // content.
  const std::vector<TimelineProject> undo = model->editing().undoStack();
  const std::vector<TimelineProject> redo = model->editing().redoStack();
  const TimelineProject current = model->timeline();
  const auto aged = ageTimelineDocument();
  const std::string status = model->restore().autosaveStatus();

  const UuidSet dragged{b};
  // With B lifted, C and A stay at 2 to 4 and 4 to 6 s, so the markers are 2, 4 and 6. The pointer
  // at 0.1 is nearest to 2, which is index 0, the place B already has.
  const auto index = model->editing().segmentDropIndex(dragged, 0.1);
  ASSERT_EQ(index, 0) << "B stands first";
  model->editing().moveSegments(dragged, *index);
  EXPECT_EQ(model->timeline(), current);
  EXPECT_EQ(model->editing().undoStack(), undo);
  EXPECT_EQ(model->editing().redoStack(), redo);
  EXPECT_EQ(timelineDocumentWritten(), aged);
  EXPECT_EQ(model->restore().autosaveStatus(), status);
}

TEST_F(ChunkMoveTest, MovesAreRefusedUnlessEditableStoppedAndAdjacent) {
  const TimelineProject timeline = timelineOf({2, 2, 2});
  const std::vector<Uuid> s = test::segmentIDs(timeline);
  // In the last four cases the ids are those of a movable chunk, and index 0 would change the
  // order. The refusal there comes from the state alone. Playback refuses a move while playing,
  // whereas the group test above moves in the same state when stopped.
  const struct {
    const char* what;
    UuidSet ids;
    RecordingState state;
    bool playing;
    bool exporting;
  } cases[] = {
      {"nothing to move", {}, RecordingState::paused, false, false},
      {"not adjacent", {s[0], s[2]}, RecordingState::paused, false, false},
      {"an unknown id", {s[2], Uuid::random()}, RecordingState::paused, false, false},
      {"playing", {s[2]}, RecordingState::playback, true, false},
      {"recording", {s[2]}, RecordingState::recording, false, false},
      {"idle", {s[2]}, RecordingState::idle, false, false},
      {"exporting", {s[2]}, RecordingState::paused, false, true},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh model, so no state or undo step carries over from the one before.
    const auto model = pausedModel(timeline);
    model->setRecordingState(c.state);
    model->playback().setIsPlaybackPlaying(c.playing);
    model->exports().setIsExporting(c.exporting);
    model->editing().moveSegments(c.ids, 0);
    EXPECT_EQ(model->timeline(), timeline) << c.what;
    EXPECT_TRUE(model->editing().undoStack().empty()) << c.what;
    EXPECT_FALSE(packageWritten()) << c.what;
  }
}

}  // namespace
}  // namespace vorna
