// The chunk selection and the group commands: the segment under the playhead, plain and
// add-clicks, the split point and the selected span, the chunk starts, and grouping and
// ungrouping as undoable edits read back from the package.
#include <gtest/gtest.h>

#include "EditingTestSupport.hpp"

namespace vorna {
namespace {

using test::EditingModelTest;
using test::timelineOf;

// Exercises chunk selection and grouping on models opened over small timelines. A click widens to
// the clicked chunk's whole group and sets both a selected set and one primary id, which the
// queries for the span, the split point and the drag set then work from. Grouping and ungrouping
// edit the timeline as undo steps, checked in memory and in the saved package. Many tests share
// the `chunks` timeline and its letter-to-id map, so that expected selections can be written as
// strings such as "BC".
class SegmentSelectionTest : public EditingModelTest {
 protected:
  // Chunks A to E of 2 s each; B and C grouped.
  void SetUp() override {
    TimelineProject timeline = timelineOf({2, 2, 2, 2, 2});
    for (std::size_t i = 0; i < 5; ++i) id[static_cast<char>('A' + i)] = timeline.segments[i].id;
    groupBC = Uuid::random();
    timeline.segmentGroups.push_back({groupBC, {id['B'], id['C']}});
    chunks = timeline;
  }
  // Turns letters into the set of their ids; an empty string gives an empty set. `at` throws for a
  // letter that SetUp did not map, so a typing error fails the test instead of adding a default
  // id.
  UuidSet ids(const std::string& letters) {
    UuidSet set;
    for (char letter : letters) set.insert(id.at(letter));
    return set;
  }

  // Keyed by the letters A to E in timeline order. Reading it with `[]` inserts an entry for an
  // unknown letter, so tests must keep to those five.
  std::map<char, Uuid> id;
  Uuid groupBC;
  TimelineProject chunks;
};

TEST_F(SegmentSelectionTest, TheSegmentAtThePlayhead) {
  TimelineProject timeline = timelineOf({2, 2, 2});
  // Moving C from 4-6 to 5-7 opens a gap of one second. The segments are edited directly, so the
  // duration has to be set by hand as well.
  timeline.segments[2].startTime = 5;  // A 0-2, B 2-4, a gap, C 5-7
  timeline.segments[2].endTime = 7;
  timeline.duration = 7;
  const Uuid a = timeline.segments[0].id, b = timeline.segments[1].id, c = timeline.segments[2].id;
  const struct {
    const char* what;
    double cursor;
    Uuid expected;
  } cases[] = {
      {"before the start", -1, a},
      {"at the start", 0, a},
      {"inside the first", 1, a},
      {"at the boundary: the earlier", 2, a},
      {"just after the boundary", 2.001, b},
      {"in the gap: the one before", 4.5, b},
      {"inside the last", 6, c},
      {"at the end", 7, c},
      {"beyond the end", 100, c},
  };
  // This `c` hides the Uuid `c` above, which does no harm because the table has already copied the
  // three ids.
  for (const auto& c : cases) {
    const auto model = pausedModel(timeline, c.cursor);
    ASSERT_TRUE(model->editing().segmentAtPlayhead()) << c.what;
    EXPECT_EQ(model->editing().segmentAtPlayhead()->id, c.expected) << c.what;
  }
  EXPECT_FALSE(pausedModel(timelineOf({}))->editing().segmentAtPlayhead());
}

TEST_F(SegmentSelectionTest, WithoutSegmentsEveryQueryIsEmpty) {
  const auto model = pausedModel(timelineOf({}));
  // The start times still hold a single 0 here, unlike the other queries, which come back empty.
  EXPECT_EQ(model->editing().segmentStartTimes(), std::vector<double>{0});
  EXPECT_TRUE(model->editing().selectedSegments().empty());
  EXPECT_FALSE(model->editing().selectedSegmentsRange());
  EXPECT_FALSE(model->editing().segmentSplitPoint());
  EXPECT_FALSE(model->editing().selectedSegment());
  EXPECT_TRUE(model->editing().segmentExportUnits().empty());
  // With no chunk under the playhead the command has nothing to click and must leave the selection
  // empty.
  model->editing().selectSegmentAtPlayhead(false);
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
}

TEST_F(SegmentSelectionTest, SegmentStartsAreUniqueAscendingAndWithinTheTimeline) {
  // The third segment has no length, so the third and fourth both start at 3, and the result must
  // hold that time once.
  TimelineProject timeline = timelineOf({1, 2, 0, 3});  // starts 0, 1, 3, 3
  timeline.segments.push_back({Uuid::random(), std::nullopt, 9, 10, 0});
  timeline.duration = 6;  // the start at 9 lies beyond the end
  // Swapping the first and fourth segments puts the starts out of order (3, 1, 3, 0, 9), so the
  // ascending result cannot simply follow the order of the list.
  std::swap(timeline.segments[0], timeline.segments[3]);
  EXPECT_EQ(pausedModel(timeline)->editing().segmentStartTimes(), (std::vector<double>{0, 1, 3}));
}

TEST_F(SegmentSelectionTest, APlainClickSelectsTheWholeGroupAndASecondOneDeselects) {
  const auto model = pausedModel(chunks);
  // An action and a shape are marked as selected beforehand to show which of them a chunk click
  // clears: the action goes, the shape remains.
  model->editing().setSelectedActionID(Uuid::random());
  model->editing().setSelectedShapeID(Uuid::random());
  model->editing().selectSegment(id['C'], false);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("BC"));
  // The set grows to the group, but the primary is the chunk that was clicked and not the group's
  // first.
  EXPECT_EQ(model->editing().selectedSegmentID(), id['C']);
  EXPECT_FALSE(model->editing().selectedActionID());
  EXPECT_TRUE(model->editing().selectedShapeID()) << "the shape stays selected";
  EXPECT_TRUE(model->editing().isSelectionAGroup());

  // B was selected along with C, so this counts as the second click on the selection and clears
  // both the set and the primary.
  model->editing().selectSegment(id['B'], false);  // another chunk of the same group
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
  EXPECT_FALSE(model->editing().selectedSegmentID());

  model->editing().selectSegment(id['D'], false);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("D"));
  // A plain click replaces the selection: D is dropped although it was not clicked again.
  model->editing().selectSegment(id['A'], false);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("A"));
  EXPECT_FALSE(model->editing().isSelectionAGroup());
  EXPECT_FALSE(packageWritten()) << "selecting saves nothing";
}

TEST_F(SegmentSelectionTest, AddClicksAddRemoveAndRefuseChunksThatAreNotAdjacent) {
  // Each row starts from `selected`, add-clicks one chunk and gives the outcome. Clicking B with A
  // selected brings in its partner C, and A, B, C is an unbroken run. Clicking D with only A
  // selected would leave B and C out, so the selection stays at A.
  const struct {
    const char* what;
    std::string selected;
    char clicked;
    std::string expected;
    // The expected primary chunk: the clicked one after an addition, the former one after a
    // refusal, and none once the selection is empty.
    std::optional<char> primary;
    // True where the click must leave the selection as it was and show the hint in the status.
    bool refused;
  } cases[] = {
      {"to an empty selection", "", 'A', "A", 'A', false},
      {"a neighbour", "A", 'B', "ABC", 'B', false},
      {"a group's neighbour", "BC", 'D', "BCD", 'D', false},
      {"two positions away", "A", 'D', "A", 'A', true},
      {"a chunk beyond a neighbour", "D", 'A', "D", 'D', true},
      {"a selected chunk out of a run", "BCD", 'D', "BC", 'B', false},
      {"the only selected group", "BC", 'C', "", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto model = pausedModel(chunks);
    model->editing().setSelectedSegmentIDs(ids(c.selected));
    // The first selected letter becomes the primary. The empty row is left out because its `[0]`
    // is the string's terminator, which would add a stray entry to the map.
    if (!c.selected.empty()) model->editing().setSelectedSegmentID(id[c.selected[0]]);
    model->editing().selectSegment(id[c.clicked], true);
    EXPECT_EQ(model->editing().selectedSegmentIDs(), ids(c.expected)) << c.what;
    EXPECT_EQ(model->editing().selectedSegmentID(), c.primary ? std::optional(id[*c.primary]) : std::nullopt) << c.what;
    EXPECT_EQ(model->restore().autosaveStatus(), c.refused ? "Select adjacent chunks to group" : "Autosave ready")
        << c.what;
  }
}

TEST_F(SegmentSelectionTest, ClicksWorkWhileRecordingAndPlayingButNotWhileExporting) {
  const auto model = pausedModel(chunks);
  model->setRecordingState(RecordingState::recording);
  model->editing().selectSegment(id['A'], false);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("A"));
  model->setRecordingState(RecordingState::playback);
  model->playback().setIsPlaybackPlaying(true);
  model->editing().selectSegment(id['D'], false);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("D"));
  // Exporting blocks both ways of selecting, the direct click and the playhead command, so D stays
  // selected through each of them.
  model->exports().setIsExporting(true);
  model->editing().selectSegment(id['A'], false);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("D"));
  model->editing().selectSegmentAtPlayhead(false);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("D"));
}

TEST_F(SegmentSelectionTest, ThePlayheadSelectsItsChunkOnlyWhileEditable) {
  const auto model = pausedModel(chunks, 3);
  model->editing().selectSegmentAtPlayhead(false);
  // 3 s lies in B (2-4), so B becomes the primary and its group brings in C.
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("BC"));
  EXPECT_EQ(model->editing().selectedSegmentID(), id['B']);
  // 5 s lies in C (4-6), which is already selected through its group.
  model->playback().setPlaybackTime(5);
  model->editing().selectSegmentAtPlayhead(true);
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty()) << "the add-click on C takes its group out again";
  // Chunk C is still under the playhead, but idle is not a state in which this command selects.
  // The direct click is more lenient: it also works while recording.
  model->setRecordingState(RecordingState::idle);
  model->editing().selectSegmentAtPlayhead(false);
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
}

TEST_F(SegmentSelectionTest, TheSplitPointNeedsOneSelectedSegmentAndRoomOnBothSides) {
  // A spans 0-2, and each half needs at least 0.05 s. A cut at 0.05 leaves 0.05 and 1.95 and is
  // allowed; one at 1.97 leaves only 0.03 at the end and is not. The last two rows have enough
  // room and fail on the selection alone.
  const struct {
    const char* what;
    std::string selected;
    char primary;
    double cursor;
    bool expected;
  } cases[] = {
      {"in the middle", "A", 'A', 1, true},
      {"at the minimum from the start", "A", 'A', 0.05, true},
      {"too near the start", "A", 'A', 0.04, false},
      {"too near the end", "A", 'A', 1.97, false},
      {"at the start", "A", 'A', 0, false},
      {"two selected", "BC", 'B', 3, false},
      {"the primary is another segment", "A", 'B', 1, false},
  };
  for (const auto& c : cases) {
    const auto model = pausedModel(chunks, c.cursor);
    model->editing().setSelectedSegmentIDs(ids(c.selected));
    model->editing().setSelectedSegmentID(id[c.primary]);
    const auto split = model->editing().segmentSplitPoint();
    EXPECT_EQ(split.has_value(), c.expected) << c.what;
    if (split) {
      // The rows that allow a split all select A, so its id can be fixed here.
      EXPECT_EQ(split->segment.id, id['A']) << c.what;
      EXPECT_EQ(split->time, c.cursor) << c.what;
    }
  }
}

TEST_F(SegmentSelectionTest, TheSelectedSpanNeedsAdjacentChunksAndTheMinimumLength) {
  // The segments run 0-2, 2-4, 4-4.04 and 4.04-6.04, so the third one alone is too short to give a
  // span.
  TimelineProject timeline = timelineOf({2, 2, 0.04, 2});
  timeline.segments[3].endTime.reset();  // D is still open: it ends at the duration
  const auto model = pausedModel(timeline);
  const std::vector<Uuid> s = test::segmentIDs(timeline);
  const struct {
    const char* what;
    UuidSet selected;
    std::optional<TimeSpan> expected;
  } cases[] = {
      {"nothing", {}, std::nullopt},
      {"one chunk", {s[0]}, TimeSpan{0, 2}},
      {"two neighbours", {s[0], s[1]}, TimeSpan{0, 4}},
      {"not adjacent", {s[0], s[3]}, std::nullopt},
      {"shorter than the minimum", {s[2]}, std::nullopt},
      {"an open segment", {s[3]}, TimeSpan{timeline.segments[3].startTime, timeline.duration}},
      {"with an unknown id", {s[0], Uuid::random()}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each row replaces the whole selection, so one model can serve the entire table.
    model->editing().setSelectedSegmentIDs(c.selected);
    EXPECT_EQ(model->editing().selectedSegmentsRange(), c.expected) << c.what;
  }
}

// A drag moves the selection only if it holds the dragged chunk and has no gaps. Otherwise it
// moves the dragged chunk's group, or the chunk alone when it has none.
TEST_F(SegmentSelectionTest, TheChunksToDrag) {
  const auto model = pausedModel(chunks);
  model->editing().setSelectedSegmentIDs(ids("BCD"));
  EXPECT_EQ(model->editing().segmentIDsToDrag(id['D']), ids("BCD")) << "the adjacent selection holding it";
  EXPECT_EQ(model->editing().segmentIDsToDrag(id['A']), ids("A")) << "a chunk outside the selection";
  // B is missing between A and C, so the selection cannot move as one piece; A stays behind and B
  // comes along through the group.
  model->editing().setSelectedSegmentIDs(ids("AC"));
  EXPECT_EQ(model->editing().segmentIDsToDrag(id['C']), ids("BC")) << "a selection that is not adjacent: the group";
}

TEST_F(SegmentSelectionTest, GroupingListsTheChunksInTimelineOrderAndIsOneUndoStep) {
  TimelineProject timeline = chunks;
  // Without the group of B and C, the click on C below adds C alone.
  timeline.segmentGroups.clear();
  const auto model = pausedModel(timeline);
  model->editing().selectSegment(id['D'], false);
  // D is clicked before C, so the group's order C, D cannot come from the order of the clicks.
  model->editing().selectSegment(id['C'], true);
  model->editing().groupSelectedSegments();

  ASSERT_EQ(model->timeline().segmentGroups.size(), 1u);
  const RecordingSegmentGroup group = model->timeline().segmentGroups.front();
  EXPECT_EQ(group.segmentIDs, (std::vector<Uuid>{id['C'], id['D']}));
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("CD"));
  EXPECT_EQ(model->editing().selectedSegmentID(), id['C']);
  EXPECT_GT(model->timeline().updatedAt, timeline.updatedAt);
  EXPECT_EQ(savedTimeline().segmentGroups, std::vector<RecordingSegmentGroup>{group});
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");
  EXPECT_EQ(model->editing().undoStack().size(), 1u);

  // Grouping left both chunks selected, so this click on D clears them. The next one selects the
  // pair again through the new group, now with D as the primary.
  model->editing().selectSegment(id['D'], false);
  EXPECT_TRUE(model->editing().selectedSegmentIDs().empty());
  model->editing().selectSegment(id['D'], false);
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("CD"));
  EXPECT_EQ(model->editing().selectedSegmentID(), id['D']);

  // Undo and redo save as well: the package first loses the group and then holds one equal to the
  // group captured before the undo.
  model->editing().undo();
  EXPECT_TRUE(savedTimeline().segmentGroups.empty());
  model->editing().redo();
  EXPECT_EQ(savedTimeline().segmentGroups, std::vector<RecordingSegmentGroup>{group});
}

TEST_F(SegmentSelectionTest, GroupingDissolvesTheGroupsItTouches) {
  TimelineProject timeline = chunks;  // groups: {D, E}, then {B, C}
  const Uuid groupDE = Uuid::random();
  timeline.segmentGroups.insert(timeline.segmentGroups.begin(), {groupDE, {id['D'], id['E']}});
  const auto model = pausedModel(timeline);
  // The ids are set directly because a click on C or D would bring in B or E. This selection takes
  // one chunk from each of the two groups.
  model->editing().setSegmentSelection(ids("CD"), id['D']);
  model->editing().groupSelectedSegments();

  const std::vector<RecordingSegmentGroup> groups = savedTimeline().segmentGroups;
  // The old groups go as a whole and are not cut down to B and E, so one group remains, under an
  // id of its own.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].segmentIDs, (std::vector<Uuid>{id['C'], id['D']}));
  EXPECT_NE(groups[0].id, groupBC);
  EXPECT_NE(groups[0].id, groupDE);
  EXPECT_EQ(model->editing().selectedSegmentID(), id['C']) << "the first in timeline order";
  // A group appears among the export units under the group's id and a chunk without a group under
  // its own, so this list shows how the timeline is divided, in timeline order.
  const std::vector<std::string> unitIDs = [&] {
    std::vector<std::string> result;
    for (const auto& unit : model->editing().segmentExportUnits()) result.push_back(unit.id.toString());
    return result;
  }();
  EXPECT_EQ(unitIDs, (std::vector<std::string>{id['A'].toString(), id['B'].toString(), groups[0].id.toString(),
                                               id['E'].toString()}))
      << "B and E are chunks of their own now";
}

TEST_F(SegmentSelectionTest, GroupingIsRefusedWithAMessageUnlessTheSelectionCanBeGrouped) {
  // The first two rows fail on the selection while the state would allow grouping. In the last
  // two, A and B are neighbours and the state alone stands in the way.
  const struct {
    const char* what;
    std::string selected;
    RecordingState state;
    bool playing;
  } cases[] = {
      {"not adjacent", "AD", RecordingState::paused, false},
      {"one chunk", "A", RecordingState::paused, false},
      {"playing", "AB", RecordingState::playback, true},
      {"recording", "AB", RecordingState::recording, false},
  };
  for (const auto& c : cases) {
    const auto model = pausedModel(chunks);
    model->editing().setSelectedSegmentIDs(ids(c.selected));
    model->setRecordingState(c.state);
    model->playback().setIsPlaybackPlaying(c.playing);
    EXPECT_FALSE(model->editing().canGroupSelectedSegments()) << c.what;
    // Called in spite of the negative answer above, because the command has to refuse by itself:
    // it shows the hint and leaves the timeline, the undo stack and the package alone.
    model->editing().groupSelectedSegments();
    EXPECT_EQ(model->restore().autosaveStatus(), "Select adjacent chunks to group") << c.what;
    EXPECT_EQ(model->timeline(), chunks) << c.what;
    EXPECT_TRUE(model->editing().undoStack().empty()) << c.what;
    EXPECT_FALSE(packageWritten()) << c.what;
  }
}

TEST_F(SegmentSelectionTest, UngroupingDissolvesEveryTouchedGroupAndKeepsTheSelection) {
  TimelineProject timeline = chunks;
  const Uuid groupDE = Uuid::random();
  timeline.segmentGroups.push_back({groupDE, {id['D'], id['E']}});
  const auto model = pausedModel(timeline, 3);
  // Only C is selected, without its partner B. Touching one chunk is enough to dissolve the whole
  // group, while the group of D and E is not touched and must survive.
  model->editing().setSegmentSelection(ids("C"), id['C']);
  ASSERT_TRUE(model->editing().canUngroupSelectedSegments());
  model->editing().ungroupSelectedSegments();

  EXPECT_EQ(savedTimeline().segmentGroups, (std::vector<RecordingSegmentGroup>{{groupDE, {id['D'], id['E']}}}));
  EXPECT_EQ(model->editing().selectedSegmentIDs(), ids("C"));
  EXPECT_EQ(model->playback().playbackTime(), 3) << "reconciled at the cursor";
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
  EXPECT_FALSE(model->editing().canUngroupSelectedSegments());

  model->editing().setSegmentSelection(ids("A"), id['A']);
  model->editing().ungroupSelectedSegments();  // no group holds A: nothing at all
  // The empty command left no step, so the undo below takes back the first ungrouping and brings
  // both groups back.
  EXPECT_EQ(model->editing().undoStack().size(), 1u);
  model->editing().undo();
  EXPECT_EQ(savedTimeline().segmentGroups, timeline.segmentGroups);
}

// A package whose groups and selection were crafted or damaged: nothing fails, and the next
// structural edit leaves it clean.
TEST_F(SegmentSelectionTest, ADamagedTimelineIsPrunedByTheNextEdit) {
  TimelineProject timeline = chunks;
  const Uuid unknown = Uuid::random();
  // In turn: a repeated chunk with an unknown id, a group in reverse order with a duplicate, a
  // second group claiming C, and a group whose chunks A and E are not neighbours.
  timeline.segmentGroups = {{Uuid::random(), {id['A'], id['A'], unknown}},
                            {groupBC, {id['C'], id['B'], id['B']}},
                            {Uuid::random(), {id['C'], id['D']}},
                            {Uuid::random(), {id['A'], id['E']}}};
  const auto model = pausedModel(timeline);
  model->editing().setSelectedSegmentIDs({unknown, id['D']});
  model->editing().setSelectedSegmentID(unknown);
  // The unknown id is passed over and D remains. The primary id is the unknown one, so there is no
  // selected segment.
  EXPECT_EQ(model->editing().selectedSegments().size(), 1u);
  EXPECT_FALSE(model->editing().selectedSegment());
  // The unknown id and D do not form a run, so the drag falls back to the first group as it is
  // stored, unknown id included; the set merges the repeated A.
  EXPECT_EQ(model->editing().segmentIDsToDrag(unknown), (UuidSet{id['A'], unknown}));

  model->editing().setSegmentSelection(ids("E"), id['E']);
  // Ungrouping E removes the group of A and E, and the same edit tidies the others. The first has
  // just one known chunk and goes, the second becomes B, C, and the third goes because C already
  // belongs to the second.
  model->editing().ungroupSelectedSegments();
  EXPECT_EQ(savedTimeline().segmentGroups, (std::vector<RecordingSegmentGroup>{{groupBC, {id['B'], id['C']}}}));
}

}  // namespace
}  // namespace vorna
