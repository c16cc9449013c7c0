// The chunk and audio lanes' arithmetic: where bars sit, which samples a clip shows and how
// they become bars, the click-or-drag decision of a press, and the audio lane's gaps.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "ui/timeline/AudioWaveformBars.hpp"
#include "ui/timeline/AudioWaveformCache.hpp"
#include "ui/timeline/TimelineChunkPlacement.hpp"
#include "ui/timeline/TimelineDragGesture.hpp"
#include "ui/timeline/TimelineLaneGeometry.hpp"

namespace vorna {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// With 500 points for 10 s, a second is 50 points. The middle segment from 2 s to 4 s spans 100 to
// 200 and loses 2 points at each side: x 102, width 96. Index and count decide the gaps, not the
// times: the first bar keeps its leading edge and the last its trailing edge. The minimum of 2
// points comes after the gaps are taken.
TEST(ChunkBarPlacement, ByTimeAndPositionInTheLane) {
  struct Case {
    const char* what;
    double start, end;
    std::size_t index, count;
    double W, D;
    ChunkBarPlacement expected;
  };
  const Case cases[] = {
      {"display duration 0: the first bar at the leading edge", 0, 4, 0, 3, 500, 0, {0, 2}},
      {"display duration 0: the others 2 points in", 4, 8, 1, 3, 500, 0, {2, 2}},
      {"negative display duration", 4, 8, 2, 3, 500, -5, {2, 2}},
      {"one segment over the whole display: no gaps", 0, 10, 0, 1, 500, 10, {0, 500}},
      {"touching segments: the first gives 2 points at its end", 0, 5, 0, 2, 500, 10, {0, 248}},
      {"touching segments: the second starts 2 points in", 5, 10, 1, 2, 500, 10, {252, 248}},
      {"a middle bar loses 2 points at both ends", 2, 4, 1, 3, 500, 10, {102, 96}},
      {"cut at the trailing edge", 8, 30, 2, 3, 500, 10, {402, 98}},
      {"an open segment reaching the current length (passed as end)", 6, 7.5, 2, 3, 500, 10, {302, 73}},
      {"a bar is never narrower than 2 points", 5, 5.001, 1, 3, 500, 10, {252, 2}},
      {"a segment ending before it starts", 6, 3, 1, 3, 500, 10, {302, 2}},
      {"a negative start counts from the leading edge", -3, 2, 0, 2, 500, 10, {0, 98}},
      {"non-finite times count as 0", kNaN, kInf, 1, 2, 500, 10, {2, 2}},
      {"a non-finite width is 0", 0, 10, 0, 1, kNaN, 10, {0, 2}},
      {"a non-finite display duration", 0, 10, 0, 1, 500, kInf, {0, 2}},
  };
  for (const Case& c : cases) {
    const ChunkBarPlacement got = chunkBarPlacement(c.start, c.end, c.index, c.count, c.W, c.D);
    // A NaN never compares equal here, so the rows with non-finite input also prove that none
    // reaches the result.
    EXPECT_DOUBLE_EQ(got.x, c.expected.x) << c.what;
    EXPECT_DOUBLE_EQ(got.width, c.expected.width) << c.what;
  }
}

TEST(ChunkBarPlacement, AudioGapsFollowThePositionAmongTheClips) {
  // Three segments; the middle one has no audio. The audio lane's two clips are its first and
  // last: the first keeps its leading edge and gives 2 points at its end, the second starts 2
  // points in and reaches the trailing edge.
  TimelineViewInputs in;
  in.timelineDuration = 15;
  in.elapsedTime = 15;
  const RecordingSegment a{Uuid::random(), std::nullopt, 0, 5, 0};
  const RecordingSegment c{Uuid::random(), std::nullopt, 10, 15, 0};
  in.audioClips = {{a, Uuid::random(), 5.0}, {c, Uuid::random(), 5.0}};
  const TimelineAreaScale scale{100, 300, 300, 15};
  TimelineLaneRow row;
  row.kind = TimelineLaneKind::audio;
  row.top = 0;
  row.height = 30;
  // The last two arguments are the clip's place among the audio clips and their number, not its
  // place among the three segments. At 20 points a second, 5 s make 100 points, less 2 for one
  // gap. With a count of 3 the second clip would lose its last 2 points as well.
  const QRectF first = chunkRect(scale, row, a, 15, 0, 2);
  const QRectF second = chunkRect(scale, row, c, 15, 1, 2);
  EXPECT_EQ(first, QRectF(108, 0, 98, 30));
  EXPECT_EQ(second, QRectF(310, 0, 98, 30));

  TimelineLaneLayout layout;
  layout.rows = {row};
  const DisplayedChunks chunks{{a, c}, false};
  const TimelineLaneContent lanes;
  const LaneContent content{in, scale, layout, chunks, lanes};
  // The points probe the rectangles' edges: 109 lies just inside the first, 309 just before the
  // second starts at 310, and 407 just before it ends at 408.
  EXPECT_EQ(hitTestLanes(content, {109, 15}).segment->id, a.id);
  EXPECT_EQ(hitTestLanes(content, {309, 15}).kind, LaneHit::Kind::empty) << "the gap before the last clip";
  EXPECT_EQ(hitTestLanes(content, {407, 15}).segment->id, c.id);
  EXPECT_EQ(hitTestLanes(content, {250, 15}).kind, LaneHit::Kind::empty) << "no clip where no audio was recorded";
}

std::vector<float> ramp(std::size_t n) {
  std::vector<float> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<float>(i) / 10.0f;
  return values;
}

// A hundred samples over 10 s are 10 a second. From 2.05 s to 5.05 s a clip covers 20.5 to 50.5,
// widened to 20 and 51, hence 31 samples. A negative media start raises only the first sample to
// 0: the end still counts from the given start, so -2 s plus 3 s ends at 1 s and leaves 10
// samples, not 30.
TEST(AudioWaveformBars, VisibleSamples) {
  const std::vector<float> samples = ramp(100);
  struct Case {
    const char* what;
    double mediaStart, clipDuration;
    std::optional<double> assetDuration;
    std::size_t first, count;
  };
  const Case cases[] = {
      {"unknown file length: every sample", 3, 2, std::nullopt, 0, 100},
      {"file length 0: every sample", 3, 2, 0.0, 0, 100},
      {"negative file length: every sample", 3, 2, -1.0, 0, 100},
      {"clip length 0: every sample", 3, 0, 10.0, 0, 100},
      {"the middle of the file", 2, 3, 10.0, 20, 30},
      {"rounded out: first down, last up", 2.05, 3.0, 10.0, 20, 31},
      {"past the end of the file: clamped", 8, 5, 10.0, 80, 20},
      {"starting at the end of the file: empty", 10, 2, 10.0, 100, 0},
      {"starting beyond it: empty", 12, 2, 10.0, 100, 0},
      {"a negative media start counts as 0", -2, 3, 10.0, 0, 10},
  };
  for (const Case& c : cases) {
    // The result is a view into samples, as the address check shows, so the vector has to outlive
    // it.
    const auto got = visibleWaveformSamples(samples, c.mediaStart, c.clipDuration, c.assetDuration);
    EXPECT_EQ(got.size(), c.count) << c.what;
    if (!got.empty()) {
      EXPECT_EQ(got.data(), samples.data() + c.first) << c.what;
    }
  }
  EXPECT_TRUE(visibleWaveformSamples({}, 0, 2, 10.0).empty()) << "no samples";
}

// The expected peaks fit bucket borders at i * 10 / 4 rounded down: 0, 2, 5, 7 and 10. The
// stretched bars follow another rule, sample i * 1 / 3 rounded down, which lets only the last bar
// show the last sample; the bucket rule would give 0, 0, 1, 1. Peaks are picked, not calculated,
// so floats can be compared exactly.
TEST(AudioWaveformBars, BarSamples) {
  const std::vector<float> ten{0.1f, 0.9f, 0.2f, 0.3f, 0.8f, 0.4f, 0.5f, 0.6f, 0.7f, 0.65f};
  // Buckets 0-1, 2-4, 5-6 and 7-9, each bar its bucket's peak.
  EXPECT_EQ(waveformBarSamples(ten, 4), (std::vector<float>{0.9f, 0.8f, 0.5f, 0.7f}));
  // Stretched: samples 0, 0, 0 and 1, repeated, not interpolated.
  EXPECT_EQ(waveformBarSamples(std::vector<float>{0.2f, 0.6f}, 4), (std::vector<float>{0.2f, 0.2f, 0.2f, 0.6f}));
  EXPECT_EQ(waveformBarSamples(ten, 10), ten) << "equal counts: unchanged";
  EXPECT_EQ(waveformBarSamples(std::vector<float>{0.3f}, 3), (std::vector<float>{0.3f, 0.3f, 0.3f}));
  EXPECT_TRUE(waveformBarSamples({}, 4).empty()) << "an empty window";
  EXPECT_TRUE(waveformBarSamples(ten, 0).empty());

  // 60,000 samples into 100 bars: every bucket has 600 samples and no peak is lost.
  std::vector<float> many(60'000, 0.1f);
  // Samples 599 and 600 lie on the two sides of the first bucket border, and 59,999 is the very
  // last. A border one sample too low would move 0.95 into bar 1.
  many[599] = 0.95f;
  many[600] = 0.5f;
  many[59'999] = 1.0f;
  const auto bars = waveformBarSamples(many, 100);
  ASSERT_EQ(bars.size(), 100u);
  EXPECT_EQ(bars[0], 0.95f);
  EXPECT_EQ(bars[1], 0.5f);
  EXPECT_EQ(bars[50], 0.1f);
  EXPECT_EQ(bars[99], 1.0f);
}

// The width is divided by 3 and rounded down, so 8.9 points hold 2 bars. Results below 1, and NaN,
// become 1.
TEST(AudioWaveformBars, OneBarPerThreePoints) {
  EXPECT_EQ(waveformBarCount(300), 100);
  EXPECT_EQ(waveformBarCount(2), 1);
  EXPECT_EQ(waveformBarCount(0), 1);
  EXPECT_EQ(waveformBarCount(-4), 1);
  EXPECT_EQ(waveformBarCount(kNaN), 1);
  EXPECT_EQ(waveformBarCount(8.9), 2);
}

TEST(AudioWaveformCache, ReducesOncePerClipAndForgetsOldSamples) {
  const Uuid asset = Uuid::random();
  auto all = std::make_shared<const TimelineWaveformSamples>(TimelineWaveformSamples{{asset, ramp(20)}});
  AudioWaveformCache cache;
  // This reference points into the cache. The next call compares addresses, which tells a reused
  // entry from an equal one that was reduced again.
  const auto& bars = cache.bars(all, asset, 0, 2, 2.0, 4);
  EXPECT_EQ(bars.size(), 4u);
  EXPECT_EQ(&cache.bars(all, asset, 0, 2, 2.0, 4), &bars) << "the same clip is not reduced again";
  EXPECT_EQ(cache.size(), 1u);
  cache.bars(all, asset, 0, 2, 2.0, 5);
  EXPECT_EQ(cache.size(), 2u) << "a new width is a new entry";
  EXPECT_TRUE(cache.bars(all, Uuid::random(), 0, 2, 2.0, 4).empty()) << "an asset without samples";

  auto louder =
      std::make_shared<const TimelineWaveformSamples>(TimelineWaveformSamples{{asset, std::vector<float>(20, 1.0f)}});
  EXPECT_EQ(cache.bars(louder, asset, 0, 2, 2.0, 4), (std::vector<float>(4, 1.0f))) << "new samples, new bars";
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.samples(nullptr, asset).empty());
}

// Moves and releases are offsets from a press at 100, 50 with a threshold of 5. Each move is
// measured by itself, so a step turns false again when the pointer comes back. The release is
// measured too, which makes a drop without any move, and within the threshold it tells a plain
// click from one that followed a drag step.
TEST(TimelineDragGesture, ClickOrDragByDistanceFromThePress) {
  struct Case {
    const char* what;
    std::vector<QPointF> moves;
    QPointF release;
    std::vector<bool> steps;
    TimelineDragGesture::End end;
  };
  const Case cases[] = {
      {"4.9 points is a click", {{4.9, 0}}, {4.9, 0}, {false}, TimelineDragGesture::End::click},
      {"exactly 5 points is a drag", {{5, 0}}, {5, 0}, {true}, TimelineDragGesture::End::drop},
      {"diagonal: 3 and 4 make 5", {{3, 4}}, {3, 4}, {true}, TimelineDragGesture::End::drop},
      {"out 6 and back within 5: a click after drag steps",
       {{2, 0}, {6, 0}, {3, 0}},
       {3, 0},
       {false, true, false},
       TimelineDragGesture::End::clickAfterDrag},
      {"released far without a move in between", {}, {40, 0}, {}, TimelineDragGesture::End::drop},
  };
  for (const Case& c : cases) {
    TimelineDragGesture gesture;
    gesture.press({100, 50}, 5);
    std::vector<bool> steps;
    for (QPointF move : c.moves) steps.push_back(gesture.move(QPointF(100, 50) + move));
    EXPECT_EQ(steps, c.steps) << c.what;
    EXPECT_EQ(gesture.release(QPointF(100, 50) + c.release), c.end) << c.what;
    EXPECT_FALSE(gesture.isPressed()) << c.what;
  }
}

// cancel returns true when a move since the last press counted as a drag step. With a threshold of
// 4, a move of 3 gives false and one of 4 gives true. The second press starts afresh after the
// first cancel.
TEST(TimelineDragGesture, CancelSaysWhetherStepsWereReported) {
  TimelineDragGesture gesture;
  EXPECT_EQ(gesture.release({0, 0}), TimelineDragGesture::End::none) << "no press";
  gesture.press({0, 0}, 4);
  gesture.move({3, 0});
  EXPECT_FALSE(gesture.cancel());
  gesture.press({0, 0}, 4);
  gesture.move({4, 0});
  EXPECT_TRUE(gesture.cancel());
  EXPECT_FALSE(gesture.move({10, 0})) << "nothing after a cancel";
  EXPECT_EQ(gesture.release({10, 0}), TimelineDragGesture::End::none);
  // A trim handle drags at once.
  gesture.press({0, 0}, 0);
  // A distance of 0 already reaches a threshold of 0, so even a press without movement ends as a
  // drop, not a click.
  EXPECT_TRUE(gesture.move({0, 0}));
  EXPECT_EQ(gesture.release({0, 0}), TimelineDragGesture::End::drop);
}

}  // namespace
}  // namespace vorna
