// Snapping of edit times to the timeline's landmarks, the frame length and the chunk-start
// jump targets.
#include <gtest/gtest.h>

#include <limits>

#include "EditingTestSupport.hpp"
#include "workspace/EditTimes.hpp"

namespace vorna {
namespace {

using test::timelineOf;

TimelineAction zoomAt(double t) {
  return {Uuid::random(), t, TimelineActionType::zoom(SourceID::source1, ZoomLevel::oneFifty)};
}

TEST(EditTimesTest, SnapsToTheNearestLandmarkWithinTheSnapDistance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Landmarks here are 0, the end at 10, the actions at 0.125 and 3, and the highlight at 6. The
  // cases put the snap distance between 0.11 and 0.13 s: 3.11 goes to 3, while 3.13 stays.
  TimelineProject timeline = timelineOf({10});
  // 0.125 and its half, 0.0625, are exact in binary, so the halfway case is a true tie and not a
  // rounding accident.
  timeline.actions = {zoomAt(3), zoomAt(0.125)};
  timeline.highlights = {{Uuid::random(), 6}};
  const struct {
    const char* what;
    double t;
    double expected;
  } cases[] = {
      {"0.11 s after an action snaps onto it", 3.11, 3},
      {"0.11 s before an action snaps onto it", 2.89, 3},
      {"0.13 s after an action stays", 3.13, 3.13},
      {"halfway between 0 and an action: the earlier candidate, 0", 0.0625, 0},
      {"a highlight is a landmark", 5.95, 6},
      {"a negative time snaps from 0", -3, 0},
      {"beyond the end is clamped to the end first", 40, 10},
      {"just under the end snaps to the end", 9.9, 10},
      {"NaN counts as 0", nan, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(snappedEditTime(timeline, c.t), c.expected) << c.what;
}

// Candidates keep their order, so a tie between the duration and a segment edge goes to the
// duration, listed earlier; an open segment's end is the duration.
TEST(EditTimesTest, CandidatesInTieOrderWithAnOpenSegmentEndingAtTheDuration) {
  TimelineProject timeline = timelineOf({2, 3});
  // With no end time, the last segment, which starts at 2, has to take its end from the duration,
  // 2 + 3 = 5.
  timeline.segments.back().endTime.reset();
  timeline.actions = {zoomAt(1)};
  timeline.highlights = {{Uuid::random(), 4}};
  // The order is 0, duration, action, highlight, then start and end of each segment. Repeated
  // values stay in the list.
  EXPECT_EQ(editSnapTimes(timeline), (std::vector<double>{0, 5, 1, 4, 0, 2, 2, 5}));
}

TEST(EditTimesTest, FramesAndChunkStartJumps) {
  EXPECT_DOUBLE_EQ(frameDuration(30), 1.0 / 30);
  EXPECT_DOUBLE_EQ(frameDuration(0), 1);
  EXPECT_DOUBLE_EQ(frameDuration(-5), 1);

  const std::vector<double> starts{0, 0.49, 4};
  // A frame is 1/30 s, about 0.033. From 0.5 the start at 0.49 is only 0.01 away, so next gives 4
  // and previous gives 0.
  const double frame = frameDuration(30);
  const struct {
    const char* what;
    double cursor;
    double next;
    double previous;
  } cases[] = {
      {"a start within one frame is skipped both ways", 0.5, 4, 0},
      {"on the last start: next goes to the end", 4, 9, 0.49},
      {"at 0: previous stays at 0", 0, 0.49, 0},
      {"between starts", 2, 4, 0.49},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(nextSegmentStartTarget(starts, c.cursor, frame, 9), c.next) << c.what;
    EXPECT_DOUBLE_EQ(previousSegmentStartTarget(starts, c.cursor, frame), c.previous) << c.what;
  }
}

}  // namespace
}  // namespace vorna
