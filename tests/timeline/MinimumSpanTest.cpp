// Every edit that keeps or refuses a span by the minimum span, fed the spans a user really
// makes: In and Out on frames, times typed to the hundredth, and ends the editor itself puts
// at start + kMinimumSpan. Their subtraction lands a hair above or below 0.05 depending on
// where on the timeline they are; each must be kept exactly like 1.00 to 1.05.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "SegmentFixtures.hpp"
#include "timeline/ActionBlocks.hpp"
#include "timeline/AudioVolumeEdits.hpp"
#include "timeline/LaneValueEdits.hpp"
#include "timeline/RippleDelete.hpp"
#include "timeline/SegmentExportUnits.hpp"
#include "timeline/SegmentMoves.hpp"
#include "timeline/SegmentSplit.hpp"
#include "timeline/ShapeEdits.hpp"
#include "timeline/TimeTolerance.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;

const Uuid kA = uuid("5A000000-0000-4000-8000-00000000000A");
const Uuid kB = uuid("5B000000-0000-4000-8000-00000000000B");
const Uuid kShape = uuid("C1000000-0000-4000-8000-000000000001");
// Longer than the first minute the spans cover: the latest ends near 60.09 s, so a cut from b to b
// + 1 and a chunk from b to the end still have ample room.
constexpr double kDuration = 70;

TimelineProject oneChunk(double start, double end) { return timelineOf(kDuration, {segmentOf(kA, start, end)}, {}); }

// Whether an edit acted on the span [a, b): each builds the smallest timeline that puts the
// span to the test and reads back whether the span was kept or the edit made.
struct Edit {
  const char* what;
  // Returns true if the span was accepted. Each function builds its own timeline, so the calls do
  // not depend on each other or on their order.
  std::function<bool(double a, double b)> acts;
};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<Edit>& edits() {
  static const std::vector<Edit> all = {
      {"cut of the range",
       [](double a, double b) { return rippleDelete(oneChunk(0, kDuration), a, b, kBase, kNow).duration < kDuration; }},
      {"cut after the range keeping the head that is the range",
       [](double a, double b) {
         // Cutting b...b + 1 out of [a, 70) leaves the head [a, b) and a long tail. Two segments
         // mean the head was kept; if it counted as too short, one would remain.
         return rippleDelete(oneChunk(a, kDuration), b, b + 1, kBase, kNow).segments.size() == 2;
       }},
      {"cut before the range keeping the tail that is the range",
       [](double a, double b) { return rippleDelete(oneChunk(0, b), 0, a, kBase, kNow).segments.size() == 1; }},
      {"split of a chunk starting at the range's start, at its end",
       [](double a, double b) {
         // Refusing the split leaves the single original chunk, so a count of two proves that [a,
         // b) was accepted as a piece.
         return splitSegment(oneChunk(a, kDuration), kA, b, kBase, kNow).segments.size() == 2;
       }},
      {"split of a chunk ending at the range's end, at its start",
       [](double a, double b) { return splitSegment(oneChunk(0, b), kA, a, kBase, kNow).segments.size() == 2; }},
      {"volume over the range",
       [](double a, double b) {
         // 50 differs from the neutral 100, so an accepted edit has to store a block; with 100 an
         // accepted edit and a refused one would look the same.
         return settingAudioVolume(oneChunk(0, kDuration), 50, a, b, kNow).audioVolumeBlocks.size() == 1;
       }},
      {"volume over a chunk that is the range",
       [](double a, double b) {
         // The first chunk, [0, a), must itself last the minimum to get its block. The count is
         // then two if [a, b) gets one as well, and one if it is skipped.
         TimelineProject t = timelineOf(kDuration, {segmentOf(kA, 0, a), segmentOf(kB, a, b)}, {});
         return settingAudioVolume(t, 50, 0, kDuration, kNow).audioVolumeBlocks.size() == 2;
       }},
      {"zoom over the range",
       [](double a, double b) {
         const TimelineProject t = oneChunk(0, kDuration);
         // The zoom written must differ from the base, or its action would be dropped as a repeat
         // and the edit would look refused.
         return !applyingRangeEdit(t, TimelineActionLane::zoom(SourceID::source1),
                                   TimelineActionBlockValue::zoom(SourceID::source1, ZoomLevel::twoHundred), a, b,
                                   kBase, kNow)
                     .actions.empty();
       }},
      {"action blocks of a chunk that is the range",
       [](double a, double b) { return !actionBlocks(oneChunk(a, b), kBase).empty(); }},
      {"chunk span of a chunk that is the range",
       [](double a, double b) {
         const auto units = segmentExportUnits(oneChunk(a, b));
         // Checks both that there is one export unit and that it yields a time range; a chunk that
         // is too short may fail at either point.
         return units.size() == 1 && units.front().timeRange(kDuration).has_value();
       }},
      {"chunk move keeping a chunk that is the range",
       [](double a, double b) {
         const TimelineProject t = timelineOf(kDuration, {segmentOf(kA, a, b), segmentOf(kB, b, kDuration)}, {});
         // Moves the long chunk to the front, so the short one is carried along without being the
         // subject of the edit and must still be there afterwards.
         return movingSegments(t, {kB}, 0, kBase, kNow).segments.size() == 2;
       }},
      {"shape split at the range's end",
       [](double a, double b) {
         TimelineProject t = oneChunk(0, kDuration);
         // The shape runs from a to the end, so splitting at b makes [a, b) the piece in question
         // while the other piece is far longer than the minimum.
         t.shapeClips = {shapeOf(kShape, a, kDuration)};
         return splittingShape(t, kShape, b, kNow).shapeClips.size() == 2;
       }},
      {"shape split at the range's start",
       [](double a, double b) {
         TimelineProject t = oneChunk(0, kDuration);
         // The mirror case: the shape ends at b, and splitting at a makes the tail [a, b) the
         // short piece.
         t.shapeClips = {shapeOf(kShape, 0, b)};
         return splittingShape(t, kShape, a, kNow).shapeClips.size() == 2;
       }},
      {"cut after the range keeping the shape's head that is the range",
       [](double a, double b) {
         TimelineProject t = oneChunk(0, kDuration);
         t.shapeClips = {shapeOf(kShape, a, kDuration)};
         // The cut lies inside the shape and leaves the head [a, b) and the part after it. A count
         // of one would mean the head had been dropped.
         return rippleDelete(t, b, b + 1, kBase, kNow).shapeClips.size() == 2;
       }},
  };
  return all;
}

// A family of spans over the first minute: span i runs from start(i) to end(i).
struct Spans {
  const char* what;
  // Number of spans, with i running from 0 to count - 1.
  int count;
  std::function<double(int)> start;
  std::function<double(int)> end;
};

// The added offsets keep the first start at 0.05 s or later: 3 / 60, 1 / 20 and 5 / 100 are all
// 0.05. Starting at 0 would leave nothing before the span, and edits that cut 0...a or split at a
// would fail for a reason other than the span's length.
const std::vector<Spans>& spansOfTheMinimum() {
  static const std::vector<Spans> all = {
      {"three frames at 60 fps", 3600, [](int i) { return (i + 3) / 60.0; }, [](int i) { return (i + 6) / 60.0; }},
      {"one frame at 20 fps", 1200, [](int i) { return (i + 1) / 20.0; }, [](int i) { return (i + 2) / 20.0; }},
      {"hundredths, 0.05 apart", 6000, [](int i) { return (i + 5) / 100.0; }, [](int i) { return (i + 10) / 100.0; }},
      {"a frame at 30 fps plus the minimum span", 1800, [](int i) { return (i + 2) / 30.0; },
       [](int i) { return (i + 2) / 30.0 + kMinimumSpan; }},
  };
  return all;
}

TEST(MinimumSpan, SpansOfTheMinimumAreKeptEverywhereOnTheTimeline) {
  for (const Spans& spans : spansOfTheMinimum()) {
    for (const Edit& edit : edits()) {
      // Refusals are counted and reported once per edit and family, with the first start as a
      // sample; an expectation inside the loop could print thousands of failures.
      int refused = 0;
      double first = -1;
      for (int i = 0; i < spans.count; ++i) {
        if (edit.acts(spans.start(i), spans.end(i))) continue;
        // The post-increment tests the count before raising it, so the start is stored at the
        // first refusal and later ones leave it alone.
        if (refused++ == 0) first = spans.start(i);
      }
      EXPECT_EQ(refused, 0) << edit.what << ", " << spans.what << ": refused " << refused << " of " << spans.count
                            << ", the first starting at " << first;
    }
  }
}

// The counterpart of the test above: the tolerance may absorb rounding but must not let shorter
// spans through. The closest length, 0.0498 s, misses the minimum by twice the tolerance.
TEST(MinimumSpan, SpansShorterByMoreThanTheToleranceAreRefused) {
  const struct {
    const char* what;
    double length;
  } lengths[] = {{"0.0498 s", kMinimumSpan - 2 * kTimeTolerance}, {"0.04 s", 0.04}, {"zero", 0}, {"reversed", -0.05}};
  for (const auto& length : lengths) {
    for (const Edit& edit : edits()) {
      // Several starts are used because the rounding of a + length depends on the size of a.
      for (const double a : {1.0, 12.3, 59.95}) {
        EXPECT_FALSE(edit.acts(a, a + length.length)) << edit.what << ", " << length.what << " from " << a;
      }
    }
  }
}

TEST(MinimumSpan, TheRuleItself) {
  // In doubles, 12.35 - 12.30 comes out slightly under 0.05, which a plain comparison would
  // reject. The two tolerance cases bracket the limit: short by half of it still lasts, short by
  // twice of it does not. NaN must give false, as any ordered comparison with it does.
  const struct {
    const char* what;
    double start;
    double end;
    bool lasts;
  } cases[] = {
      {"exactly the minimum", 1.0, 1.05, true},
      {"the minimum short by noise", 12.30, 12.35, true},
      {"short by half the tolerance", 1.0, 1.0 + kMinimumSpan - kTimeTolerance / 2, true},
      {"short by twice the tolerance", 1.0, 1.0 + kMinimumSpan - 2 * kTimeTolerance, false},
      {"reversed", 12.35, 12.30, false},
      {"not a number", 1.0, std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(lastsMinimumSpan(c.start, c.end), c.lasts) << c.what;
}

}  // namespace
}  // namespace vorna
