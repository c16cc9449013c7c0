/*
 * Checks the edits on a single shape of the timeline: changing its kind, splitting, removing,
 * moving and trimming its start. timelineWith puts the shape under test between two neighbours,
 * each edit takes a timeline, a shape id and a time stamp, and the result is compared with the
 * original. A move or trim that has no effect, a refused split and an unknown id all have to
 * return an equal timeline, old updatedAt included. Shapes linked to the timeline end run to the
 * duration of 10 here, whatever their stored endTime says, and many expected values depend on
 * that.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "timeline/ShapeEdits.hpp"

namespace vorna {
namespace {

// The text must be a valid UUID, since the parse result is dereferenced without a check.
Uuid id(const char* text) { return *Uuid::parse(text); }

const Uuid kShapeA = id("AAAAAAAA-0000-4000-8000-000000000001");
const Uuid kShapeB = id("BBBBBBBB-0000-4000-8000-000000000002");
const Uuid kMissing = id("EEEEEEEE-0000-4000-8000-00000000000E");
// The two dates must differ, or a missing or unwanted stamp would go unnoticed.
const Date kBefore(1767225600);
const Date kNow(1767229200);

// The style, colour, geometry and creation order are arbitrary but set, so that comparing whole
// shapes shows when an edit changes one of them by mistake.
ShapeClip shape(const Uuid& shapeID, double start, double end, ShapeEndBehavior behavior = ShapeEndBehavior::fixed) {
  ShapeClip s;
  s.id = shapeID;
  s.kind = ShapeKind::rectangle;
  s.style = ShapeStyle::bordered;
  s.color = ShapeColor::cyan;
  s.geometry = ShapeGeometry::frame({0.1, 0.2, 0.3, 0.4});
  s.startTime = start;
  s.endTime = end;
  s.endBehavior = behavior;
  s.creationOrder = 7;
  return s;
}

// The given end is only the stored endTime. The edits measure a linked shape up to the timeline
// end, so linked(id, 2, 3) covers 2-10.
ShapeClip linked(const Uuid& shapeID, double start, double end) {
  return shape(shapeID, start, end, ShapeEndBehavior::linkedToTimelineEnd);
}

// A ten-second timeline whose only shape is `subject`, between two others that every edit
// must leave where they are.
TimelineProject timelineWith(const ShapeClip& subject) {
  TimelineProject t;
  t.id = id("11111111-0000-4000-8000-000000000000");
  t.createdAt = kBefore;
  t.updatedAt = kBefore;
  t.duration = 10;
  // Both neighbours share kShapeB on purpose, which the duplicate id test relies on. The subject
  // has to stay at index 1, where editedSubject looks for it.
  t.shapeClips = {shape(kShapeB, 0, 1), subject, shape(kShapeB, 8, 9)};
  return t;
}

// The edited subject (index 1) of a result, or none when the edit returned the timeline
// unchanged; checks the stamp either way and that the neighbours are untouched.
std::optional<ShapeClip> editedSubject(const TimelineProject& before, const TimelineProject& after, const char* what) {
  EXPECT_EQ(after.shapeClips.front(), before.shapeClips.front()) << what;
  EXPECT_EQ(after.shapeClips.back(), before.shapeClips.back()) << what;
  // Equality covers updatedAt as well, so an edit that stamps the timeline without changing the
  // shape doesn't count as unchanged and fails against an expected nullopt.
  if (after == before) return std::nullopt;
  EXPECT_EQ(after.updatedAt, kNow) << what;
  EXPECT_EQ(after.shapeClips.size(), before.shapeClips.size()) << what;
  return after.shapeClips[1];
}

TEST(ShapeKindEdit, ConvertsTheGeometryAndMakesArrowsSolid) {
  struct Case {
    const char* what;
    ShapeClip shape;
    ShapeKind kind;
    ShapeStyle style;
    ShapeGeometry geometry;
  };
  // An arrow only 0.01 wide and flat, close to the right edge. As a rectangle it grows to 0.04 by
  // 0.04, and since 0.98 + 0.04 would pass 1, its x moves back to 0.96.
  ShapeClip arrowShape = shape(kShapeA, 2, 5);
  arrowShape.kind = ShapeKind::arrow;
  arrowShape.style = ShapeStyle::pixelated;
  arrowShape.geometry = ShapeGeometry::arrow({0.98, 0.5}, {0.99, 0.5});
  // Geometries are compared exactly here, so the arrow's start has y 0.6000000000000001, the
  // double result of 0.2 + 0.4. Writing 0.6 would fail.
  const Case cases[] = {
      {"rectangle to ellipse keeps style and frame", shape(kShapeA, 2, 5), ShapeKind::ellipse, ShapeStyle::bordered,
       ShapeGeometry::frame({0.1, 0.2, 0.3, 0.4})},
      {"rectangle to arrow is a solid diagonal", shape(kShapeA, 2, 5), ShapeKind::arrow, ShapeStyle::solid,
       ShapeGeometry::arrow({0.1, 0.6000000000000001}, {0.4, 0.2})},
      {"arrow to rectangle keeps its style, frame of the minimum size", arrowShape, ShapeKind::rectangle,
       ShapeStyle::pixelated, ShapeGeometry::frame({0.96, 0.5, 0.04, 0.04})},
      {"arrow to arrow still makes it solid", arrowShape, ShapeKind::arrow, ShapeStyle::solid, arrowShape.geometry},
      {"same kind still stamps the timeline", shape(kShapeA, 2, 5), ShapeKind::rectangle, ShapeStyle::bordered,
       ShapeGeometry::frame({0.1, 0.2, 0.3, 0.4})},
  };
  for (const Case& c : cases) {
    const TimelineProject before = timelineWith(c.shape);
    const TimelineProject after = settingShapeKind(before, kShapeA, c.kind, kNow);
    // The stamp is required even when the kind stays the same, unlike a move or trim without
    // effect, which leaves updatedAt alone.
    ASSERT_EQ(after.updatedAt, kNow) << c.what;
    const ShapeClip& edited = after.shapeClips[1];
    EXPECT_EQ(edited.kind, c.kind) << c.what;
    EXPECT_EQ(edited.style, c.style) << c.what;
    EXPECT_EQ(edited.geometry, c.geometry) << c.what;
    // Putting the three checked fields back to their old values lets one comparison cover all the
    // remaining fields, such as times, colour and creation order.
    ShapeClip rest = edited;
    rest.kind = c.shape.kind;
    rest.style = c.shape.style;
    rest.geometry = c.shape.geometry;
    EXPECT_EQ(rest, c.shape) << c.what << ": nothing else changes";
  }
}

TEST(ShapeEdits, UnknownIdReturnsTheTimelineUnchanged) {
  const TimelineProject before = timelineWith(shape(kShapeA, 2, 5));
  EXPECT_EQ(settingShapeKind(before, kMissing, ShapeKind::arrow, kNow), before);
  EXPECT_EQ(splittingShape(before, kMissing, 3, kNow), before);
  EXPECT_EQ(removingShape(before, kMissing, kNow), before);
  EXPECT_EQ(movingShape(before, kMissing, 4, kNow), before);
  EXPECT_EQ(trimmingShapeStart(before, kMissing, 3, kNow), before);
}

TEST(ShapeEdits, ADuplicateIdEditsOnlyTheFirstShapeButRemovesAll) {
  // The neighbours of the fixture share kShapeB: the edit reaches only the first of them.
  const TimelineProject before = timelineWith(shape(kShapeA, 2, 5));
  // The first kShapeB goes from 0-1 to 4-5, and the one at 8-9 keeps its place.
  const TimelineProject moved = movingShape(before, kShapeB, 4, kNow);
  EXPECT_EQ(moved.shapeClips[0].startTime, 4);
  EXPECT_EQ(moved.shapeClips[2], before.shapeClips[2]);

  const TimelineProject removed = removingShape(before, kShapeB, kNow);
  // Both shapes with the id are gone and only the subject is left.
  ASSERT_EQ(removed.shapeClips.size(), 1u);
  EXPECT_EQ(removed.shapeClips[0].id, kShapeA);
  EXPECT_EQ(removed.updatedAt, kNow);
}

TEST(ShapeSplit, NeedsTheMinimumSpanOnBothSides) {
  struct Case {
    const char* what;
    ShapeClip shape;
    double time;
    bool splits;
    double secondEnd;
    ShapeEndBehavior secondBehavior;
  };
  // A linked shape is bounded by its start and the timeline end. Cutting linked 2-3 at 3.5
  // therefore works and gives 2-3.5 and 3.5-10, while 9.96 leaves only 0.04 s. In rows that don't
  // split, the last two values are never read.
  const Case cases[] = {
      {"fixed shape in the middle", shape(kShapeA, 2, 6), 4, true, 6, ShapeEndBehavior::fixed},
      {"0.04 s after the start", shape(kShapeA, 2, 6), 2.04, false, 0, ShapeEndBehavior::fixed},
      {"0.04 s before the end", shape(kShapeA, 2, 6), 5.96, false, 0, ShapeEndBehavior::fixed},
      {"exactly 0.05 s on both sides", shape(kShapeA, 0, 0.1), 0.05, true, 0.1, ShapeEndBehavior::fixed},
      {"before the start", shape(kShapeA, 2, 6), 1, false, 0, ShapeEndBehavior::fixed},
      {"after the end", shape(kShapeA, 2, 6), 7, false, 0, ShapeEndBehavior::fixed},
      {"linked shape: second part runs to the timeline end, linked", linked(kShapeA, 2, 3), 7, true, 10,
       ShapeEndBehavior::linkedToTimelineEnd},
      {"linked shape: its stale endTime does not bound the split", linked(kShapeA, 2, 3), 3.5, true, 10,
       ShapeEndBehavior::linkedToTimelineEnd},
      {"linked shape 0.04 s before the timeline end", linked(kShapeA, 2, 3), 9.96, false, 0, ShapeEndBehavior::fixed},
  };
  for (const Case& c : cases) {
    const TimelineProject before = timelineWith(c.shape);
    const TimelineProject after = splittingShape(before, kShapeA, c.time, kNow);
    if (!c.splits) {
      EXPECT_EQ(after, before) << c.what;
      continue;
    }
    ASSERT_EQ(after.shapeClips.size(), 4u) << c.what;
    EXPECT_EQ(after.updatedAt, kNow) << c.what;
    EXPECT_EQ(after.shapeClips[0], before.shapeClips[0]) << c.what;
    EXPECT_EQ(after.shapeClips[3], before.shapeClips[2]) << c.what;

    // The first part keeps the id and becomes fixed even if the shape was linked, because it now
    // ends at the cut and no longer at the timeline end.
    ShapeClip first = c.shape;
    first.endTime = c.time;
    first.endBehavior = ShapeEndBehavior::fixed;
    EXPECT_EQ(after.shapeClips[1], first) << c.what;

    const ShapeClip& second = after.shapeClips[2];
    EXPECT_NE(second.id, kShapeA) << c.what;
    EXPECT_FALSE(second.id.isNil()) << c.what;
    // Starting from the original shape means that everything not overwritten below, creation order
    // included, must be carried over to the second part.
    ShapeClip expectedSecond = c.shape;
    expectedSecond.id = second.id;
    expectedSecond.startTime = c.time;
    expectedSecond.endTime = c.secondEnd;
    expectedSecond.endBehavior = c.secondBehavior;
    EXPECT_EQ(second, expectedSecond) << c.what;
  }
}

TEST(ShapeMove, KeepsTheLengthInsideTheTimelineAndLinksAtTheEnd) {
  struct Case {
    const char* what;
    ShapeClip shape;
    double to;
    std::optional<ShapeClip> expected;  // none: unchanged
  };
  // The latest start is the duration minus the length. For 2-5 that is 10 - 3 = 7, so a move to 20
  // gives 7-10 and links it. Linked 6-7 really covers 6-10 with length 4: moved to 3 it ends at 7
  // and becomes fixed, and a move to 8 is held at 6, which is no change. With length 12 the limit
  // would be -2, so zero wins and the shape ends at 12, still fixed.
  const Case cases[] = {
      {"fixed shape moved later", shape(kShapeA, 2, 5), 4, shape(kShapeA, 4, 7)},
      {"fixed shape moved earlier", shape(kShapeA, 2, 5), 0.5, shape(kShapeA, 0.5, 3.5)},
      {"before zero stops at zero", shape(kShapeA, 2, 5), -3, shape(kShapeA, 0, 3)},
      {"beyond the end ends at the end and links", shape(kShapeA, 2, 5), 20, linked(kShapeA, 7, 10)},
      {"ending within 0.0001 s of the end links", shape(kShapeA, 1, 4), 6.99995, linked(kShapeA, 6.99995, 9.99995)},
      {"a move within 0.0001 s changes nothing", shape(kShapeA, 2, 5), 2.00005, std::nullopt},
      {"linked shape moved away from the end becomes fixed", linked(kShapeA, 6, 7), 3, shape(kShapeA, 3, 7)},
      {"linked shape cannot move later", linked(kShapeA, 6, 7), 8, std::nullopt},
      {"a shape longer than the timeline starts at zero", shape(kShapeA, 2, 14), 1, shape(kShapeA, 0, 12)},
  };
  for (const Case& c : cases) {
    const TimelineProject before = timelineWith(c.shape);
    const std::optional<ShapeClip> edited = editedSubject(before, movingShape(before, kShapeA, c.to, kNow), c.what);
    EXPECT_EQ(edited, c.expected) << c.what;
  }
}

TEST(ShapeTrim, MovesOnlyTheStartAndKeepsTheMinimumSpan) {
  struct Case {
    const char* what;
    ShapeClip shape;
    double to;
    std::optional<ShapeClip> expected;  // none: unchanged
  };
  // The latest start is 0.05 s before the end: 5 - 0.05 = 4.95 for the fixed shape and 10 - 0.05 =
  // 9.95 for the linked one. The linked shape keeps its stored endTime of 3, so its start may lie
  // behind it.
  const Case cases[] = {
      {"trimmed in", shape(kShapeA, 2, 5), 3, shape(kShapeA, 3, 5)},
      {"extended earlier", shape(kShapeA, 2, 5), 1, shape(kShapeA, 1, 5)},
      {"before zero stops at zero", shape(kShapeA, 2, 5), -1, shape(kShapeA, 0, 5)},
      {"past the end stops 0.05 s before it", shape(kShapeA, 2, 5), 6, shape(kShapeA, 4.95, 5)},
      {"a change within 0.0001 s changes nothing", shape(kShapeA, 2, 5), 2.00005, std::nullopt},
      {"linked shape stops 0.05 s before the timeline end and stays linked", linked(kShapeA, 2, 3), 9.99,
       linked(kShapeA, 9.95, 3)},
  };
  for (const Case& c : cases) {
    const TimelineProject before = timelineWith(c.shape);
    const std::optional<ShapeClip> edited =
        editedSubject(before, trimmingShapeStart(before, kShapeA, c.to, kNow), c.what);
    EXPECT_EQ(edited, c.expected) << c.what;
  }
}

TEST(ShapeEdits, MoveAndTrimShareOneDragForm) {
  const TimelineProject before = timelineWith(shape(kShapeA, 2, 5));
  // Both functions must fit the ShapeTimeEdit signature for this to compile. From 2-5 either one
  // puts the start at 3; they differ in the end, which is 6 after a move and 5 after a trim.
  for (ShapeTimeEdit edit : {&movingShape, &trimmingShapeStart}) {
    EXPECT_EQ(edit(before, kShapeA, 3, kNow).shapeClips[1].startTime, 3);
  }
}

}  // namespace
}  // namespace vorna
