/*
 * Checks the arithmetic that turns timeline times into widths, positions, ruler marks and text. A
 * display duration and a zoom level give a content width; that width then decides how times map to
 * points and how densely the ruler places its frame ticks and second labels. The expectations
 * concentrate on the edges: zero or negative input, values that are not finite, clamping at both
 * ends and accumulated floating point error. Each test calls free functions or a small scale
 * value, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/timeline/FrameRulerMarks.hpp"
#include "ui/timeline/TimelineScale.hpp"
#include "ui/timeline/TimelineTimeText.hpp"

namespace vorna {
namespace {

TEST(TimelineScale, DisplayDurationRoundsTheLongerLengthUpToFiveSeconds) {
  struct Case {
    const char* what;
    double duration, elapsed, expected;
  } cases[] = {
      {"empty project", 0, 0, 5},      {"under five", 4.9, 0, 5},        {"rounded up", 12.3, 0, 15},
      {"exact multiple", 15, 0, 15},   {"just above", 15.01, 0, 20},     {"recording past the timeline", 3, 12.3, 15},
      {"many hours", 7200.2, 0, 7205}, {"not finite", NAN, INFINITY, 5},
  };
  // The longer of the two lengths is rounded up to a multiple of 5, with 5 as the minimum. An
  // exact 15 stays 15, while 15.01 goes to 20; NaN and infinity fall back to 5.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(timelineDisplayDuration(c.duration, c.elapsed), c.expected) << c.what;
}

TEST(TimelineScale, ZoomedContentWidth) {
  struct Case {
    const char* what;
    double track, zoom, displayDuration, expected;
  } cases[] = {
      {"zoom 0 is the track", 500, 0, 60, 500},     {"12 track widths floor at zoom 1", 500, 1, 60, 6000},
      {"halfway on 60 s", 500, 0.5, 60, 1732.0508}, {"halfway on 600 s", 500, 0.5, 600, 1974.8418},
      {"13 points a second", 500, 1, 600, 7800},    {"80 track widths ceiling", 500, 1, 6000, 40000},
      {"two hours at 1600", 1600, 1, 7200, 93600},  {"track below 1 counts as 1", 0, 1, 5, 65},
  };
  // Full zoom is 13 points a second, held between 12 and 80 track widths: 60 s would need just 780
  // points, so 12 * 500 = 6000 applies. Between the ends the width grows geometrically, so halfway
  // is 500 * sqrt(12) = 1732.05, not the mean of 500 and 6000.
  for (const Case& c : cases) {
    EXPECT_NEAR(zoomedContentWidth(c.track, c.zoom, c.displayDuration), c.expected, 0.001) << c.what;
  }
}

TEST(TimelineScale, ZoomStepsLandOnTheirEnds) {
  double zoom = 0;
  // One step is 0.08, so eight steps make 0.64. Five more would reach 1.04 and are held at 1.
  for (int i = 0; i < 8; ++i) zoom = zoomedIn(zoom);
  EXPECT_NEAR(zoom, 0.64, 1e-12);
  for (int i = 0; i < 5; ++i) zoom = zoomedIn(zoom);
  // Compared exactly, unlike the sum above: the ends must be hit precisely for the zoom buttons'
  // checks to turn false.
  EXPECT_EQ(zoom, 1.0);
  EXPECT_FALSE(canZoomIn(zoom));
  // Twelve steps leave 0.04; the thirteenth would go below zero and is held at 0.
  for (int i = 0; i < 13; ++i) zoom = zoomedOut(zoom);
  EXPECT_EQ(zoom, 0.0);
  EXPECT_FALSE(canZoomOut(zoom));
  EXPECT_EQ(zoomedOut(0.0), 0.0);
}

TEST(TimelineScale, AreaWidths) {
  struct Case {
    double width, label, track;
  } cases[] = {{100, 22, 70}, {10, 2.2, 1}, {1600, 352, 1240}, {0, 0, 1}};
  // The label takes 22 percent of the width and a gap of 8 follows; the track gets the rest, at
  // least 1. For 100 that is 100 - 22 - 8 = 70. For 10 the rest is -0.2, so 1 is used.
  for (const Case& c : cases) {
    const auto scale = TimelineAreaScale::of(c.width, 0, 5);
    EXPECT_DOUBLE_EQ(scale.labelWidth, c.label) << c.width;
    EXPECT_DOUBLE_EQ(scale.trackWidth, c.track) << c.width;
    // At zoom 0 the content is as wide as the track, so both share one expected value.
    EXPECT_DOUBLE_EQ(scale.contentWidth, c.track) << c.width;
  }
  TimelineAreaScale scale{100, 900, 900, 30};
  // x includes the label and the gap: 100 + 8 + 900 * 6 / 30 = 288. Times outside 0 to 30 are
  // clamped to the ends.
  EXPECT_DOUBLE_EQ(scale.xForTime(6), 288);
  EXPECT_DOUBLE_EQ(scale.xForTime(-3), 108);
  EXPECT_DOUBLE_EQ(scale.xForTime(99), 1008);
  // Offsets, unlike x, count from the start of the content, so 900 is the very end.
  EXPECT_DOUBLE_EQ(scale.timeForOffset(900), 30);
  EXPECT_DOUBLE_EQ(scale.timeForOffset(2000), 30);
  // A content width of 0 must yield time 0 instead of a division by zero.
  TimelineAreaScale empty{100, 1, 0, 30};
  EXPECT_DOUBLE_EQ(empty.timeForOffset(50), 0);
}

TEST(TimelineScale, PlayheadStaysAQuarterFromTheEdge) {
  struct Case {
    const char* what;
    double playhead, offset, visible, maxOffset;
    std::optional<double> expected;
  } cases[] = {
      {"in the middle", 500, 0, 1000, 3000, std::nullopt},
      {"past the right quarter", 800, 0, 1000, 3000, 50},
      {"before the left quarter", 1100, 1000, 1000, 3000, 850},
      {"clamped to the start", 100, 300, 1000, 3000, 0},
      {"clamped to the end", 3950, 2000, 1000, 3000, 3000},
      {"half a point is no change", 750.4, 0, 1000, 3000, std::nullopt},
      {"nothing scrolls", 900, 0, 1000, 0, std::nullopt},
  };
  // With 1000 visible the playhead may move between 250 and 750 from the offset. At 800 the target
  // is 800 - 750 = 50; at 1100 with offset 1000 it is 1100 - 250 = 850. Targets are then clamped
  // to 0 and maxOffset, and no value means that no scroll is needed.
  for (const Case& c : cases) {
    EXPECT_EQ(playheadScrollTarget(c.playhead, c.offset, c.visible, c.maxOffset), c.expected) << c.what;
  }
}

TEST(FrameRuler, TicksAndLabels) {
  struct Case {
    const char* what;
    double displayDuration;
    long long fps;
    double width;
    std::size_t ticks;
    std::vector<long long> tall;
    std::vector<long long> labels;
  } cases[] = {
      {"5 s at 30 fps", 5, 30, 1000, 11, {0, 30, 60, 90, 120, 150}, {0, 1, 2, 3, 4, 5}},
      {"5 s at 24 fps", 5, 24, 300, 9, {0, 120}, {0, 2, 4}},
      {"fps 0 counts as 1", 5, 0, 1000, 1, {0}, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    // The first case has a tick every 15 frames, 150 / 15 + 1 = 11. At 24 fps the same step meets
    // a whole second only at frames 0 and 120. With fps counted as 1 there are just 5 frames, so
    // frame 0 stands alone.
    const auto marks = frameRulerMarks(c.width, c.displayDuration, c.fps);
    EXPECT_EQ(marks.size(), c.ticks) << c.what;
    std::vector<long long> tall;
    for (const auto& mark : marks) {
      if (mark.isWholeSecond) tall.push_back(mark.frameIndex);
    }
    EXPECT_EQ(tall, c.tall) << c.what;
    // Labels are spaced by width, not by frame rate: 5 s in 300 points has room for every second
    // one only.
    EXPECT_EQ(rulerSecondLabels(c.width, c.displayDuration), c.labels) << c.what;
  }

  const auto long10min = frameRulerMarks(500, 600, 30);
  // 600 s at 30 fps is 18000 frames; a tick every 450 frames, or 15 s, gives 40 steps and the
  // closing tick.
  ASSERT_EQ(long10min.size(), 41u);
  EXPECT_EQ(long10min[1].frameIndex, 450);
  EXPECT_TRUE(std::all_of(long10min.begin(), long10min.end(), [](const auto& m) { return m.isWholeSecond; }));
  EXPECT_EQ(rulerSecondLabels(500, 600), (std::vector<long long>{0, 100, 200, 300, 400, 500, 600}));
  EXPECT_TRUE(frameRulerMarks(0, 5, 30).empty());
}

TEST(FrameRuler, OnlyTheVisibleSpanIsMade) {
  // Two hours at 80 track widths: only the screenful around 50,000 points is made.
  const double width = 99200;
  const auto all = frameRulerMarks(width, 7200, 30);
  const auto some = frameRulerMarks(width, 7200, 30, {50000, 51240});
  // Stops on an empty result, since the loop below would otherwise pass without checking anything.
  ASSERT_FALSE(some.empty());
  EXPECT_LT(some.size(), 200u);
  for (const auto& mark : some) {
    const double x = width * mark.timestamp / 7200;
    // The span is widened by 22 points on each side, so marks just outside the visible part are
    // still made.
    EXPECT_GE(x, 50000 - 22);
    EXPECT_LE(x, 51240 + 22);
  }
  // The marks of the span are exactly those of the whole ruler that fall into it.
  std::vector<FrameRulerMark> expected;
  for (const auto& mark : all) {
    const double x = width * mark.timestamp / 7200;
    if (x >= 50000 - 22 && x <= 51240 + 22) expected.push_back(mark);
  }
  EXPECT_EQ(some, expected);
  const auto labels = rulerSecondLabels(width, 7200, {50000, 51240});
  ASSERT_FALSE(labels.empty());
  EXPECT_LT(labels.size(), 40u);
}

TEST(FrameRuler, FrameIndexAndLabel) {
  // The label is the frame within its second: 2.5 s is frame 75, and 75 % 30 = 15.
  EXPECT_EQ(frameLabelAt(2.5, 5, 30), "15f");
  EXPECT_EQ(frameIndexAt(-1, 5, 30), 0);
  // Times are clamped to the display duration, so 9 s is read as 5 s, frame 150. That starts a new
  // second, hence "0f" below.
  EXPECT_EQ(frameIndexAt(9, 5, 30), 150);
  EXPECT_EQ(frameLabelAt(5, 5, 30), "0f");
  EXPECT_EQ(frameLabelAt(1.99, 5, 0), "0f");
}

// The cursor lands on frames by frame steps, each adding 1 / fps to the time, or by seeking to
// a frame's time; either way the ruler names the frame the cursor is on.
TEST(FrameRuler, FrameStepsLandOnTheFrameTheyNameAt30And60Fps) {
  for (const long long fps : {30LL, 60LL}) {
    const double frame = 1.0 / static_cast<double>(fps);
    double stepped = 0;
    // `stepped` collects the rounding error of each addition, while `seeked` is computed afresh.
    // Both must give frame i, which plain truncation could miss by one when a sum falls slightly
    // short.
    for (long long i = 0; i < 20 * fps; ++i, stepped += frame) {
      const double seeked = static_cast<double>(i) / static_cast<double>(fps);
      ASSERT_EQ(frameIndexAt(stepped, 60, fps), i) << "stepped " << i << " frames at " << fps << " fps";
      ASSERT_EQ(frameIndexAt(seeked, 60, fps), i) << "seeked to frame " << i << " at " << fps << " fps";
      ASSERT_EQ(frameLabelAt(stepped, 60, fps), std::to_string(i % fps) + "f");
    }
  }
  EXPECT_EQ(frameLabelAt(0.7, 5, 30), "21f");
  // One millisecond early is 20.97 frames and must still read 20, so the tolerance for rounding
  // error cannot grow into rounding to the nearest frame.
  EXPECT_EQ(frameLabelAt(0.7 - 0.001, 5, 30), "20f");
}

TEST(TimelineTimeText, TimeLabels) {
  struct Case {
    double seconds;
    const char* expected;
  } cases[] = {{0, "00:00"},      {75.9, "01:15"}, {3600, "60:00"}, {36000, "600:00"},
               {59.999, "00:59"}, {-4, "00:00"},   {NAN, "00:00"},  {92.2, "01:32"}};
  // Fractions are cut, never rounded up, and minutes run past 59 without turning into hours.
  // Negative times and NaN read as zero.
  for (const Case& c : cases) EXPECT_EQ(timeLabel(c.seconds), c.expected) << c.seconds;
}

// What a screen reader says of a chunk's or a block's span.
TEST(TimelineTimeText, SpokenTimeRanges) {
  struct Case {
    double start;
    double end;
    const char* expected;
  } cases[] = {
      {0, 1, "From 0 seconds to 1 second, 1.0 seconds long"},
      {1, 2.5, "From 1 second to 2 seconds, 1.5 seconds long"},
      {59.9, 60, "From 59 seconds to 1 minute, 0.1 seconds long"},
      {61, 185.3, "From 1 minute 1 second to 3 minutes 5 seconds, 124.3 seconds long"},
      {-3, NAN, "From 0 seconds to 0 seconds, 0.0 seconds long"},
      {12, 5, "From 12 seconds to 5 seconds, 0.0 seconds long"},
  };
  // The two times are cut to whole seconds, but the length comes from the uncut values: 59.9 to 60
  // is 0.1 seconds long. A reversed span keeps its times as given and has length 0.
  for (const Case& c : cases) EXPECT_EQ(spokenTimeRange(c.start, c.end), c.expected) << c.start << " " << c.end;
}

TEST(TimelineTimeText, RangeSummary) {
  EXPECT_EQ(rangeSummary(5, 12, false), "Range edit 00:05 - 00:12 \u00B7 7.0s");
  // Points given in reverse are put in order first, so 12 and 5.5 have length 6.5.
  EXPECT_EQ(rangeSummary(12, 5.5, false), "Range edit 00:05 - 00:12 \u00B7 6.5s");
  EXPECT_EQ(rangeSummary(5, std::nullopt, true), "In 00:05");
  EXPECT_EQ(rangeSummary(std::nullopt, 12, false), "Out 00:12");
  // The flag matters only when neither point is set; with an In point, as above, it is ignored.
  EXPECT_EQ(rangeSummary(std::nullopt, std::nullopt, true), "Chunk selected");
  EXPECT_EQ(rangeSummary(std::nullopt, std::nullopt, false), "No range");
}

}  // namespace
}  // namespace vorna
