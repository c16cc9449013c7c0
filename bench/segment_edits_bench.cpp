// links: vorna_timeline
// Cost of the segment operations on a long project: 10,000 actions, 1,000 highlights, 400
// volume blocks and 200 shapes over 200 recorded segments in 20 groups. Each runs once per
// user edit (a chunk drop, a cut, a split), so it must stay far below a frame.

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_set>

#include "timeline/RippleDelete.hpp"
#include "timeline/SegmentExportUnits.hpp"
#include "timeline/SegmentMoves.hpp"
#include "timeline/SegmentSplit.hpp"

namespace vorna {
namespace {

// Builds one synthetic project and times four segment operations on it. Each benchmark makes its
// own project before its loop, so construction is not timed. The project is const and the edits
// come back as return values, so each iteration works on the same full-size input instead of the
// result of the previous edit.
constexpr int kSegmentCount = 200;
constexpr double kSegmentLength = 5;
constexpr int kActionCount = 10'000;
constexpr double kDuration = kSegmentCount * kSegmentLength;

TimelineProject makeTimeline() {
  // The fixed seed repeats the same sequence of times from run to run; the ids still differ.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> time(0, kDuration);
  TimelineProject timeline;
  timeline.duration = kDuration;
  for (int i = 0; i < kSegmentCount; ++i) {
    timeline.segments.push_back({Uuid::random(), std::nullopt, i * kSegmentLength, (i + 1) * kSegmentLength, 0});
    // Pairs a segment with the one before it, which must already be in the list: i = 1 groups
    // segments 0 and 1, i = 11 groups 10 and 11, up to 190 and 191.
    if (i % 10 == 1)
      timeline.segmentGroups.push_back({Uuid::random(), {timeline.segments[i - 1].id, timeline.segments[i].id}});
    // Blocks cover 0 to 2 s and 2.5 to 4.5 s of their segment, leaving half-second gaps.
    for (int b = 0; b < 2; ++b)
      timeline.audioVolumeBlocks.push_back({Uuid::random(), timeline.segments[i].id, i * kSegmentLength + b * 2.5,
                                            i * kSegmentLength + b * 2.5 + 2, 60});
  }
  // Times are appended as drawn, so the list is not in time order.
  for (int i = 0; i < kActionCount; ++i)
    timeline.actions.push_back(
        {Uuid::random(), time(random),
         TimelineActionType::zoom(SourceID::source1, i % 2 ? ZoomLevel::oneFifty : ZoomLevel::oneHundred)});
  for (int i = 0; i < 1'000; ++i) timeline.highlights.push_back({Uuid::random(), time(random)});
  for (int i = 0; i < 200; ++i) {
    ShapeClip shape;
    shape.id = Uuid::random();
    shape.startTime = time(random);
    // 200 shapes of 12 s over 1,000 s overlap heavily.
    shape.endTime = shape.startTime + 12;
    shape.creationOrder = i;
    timeline.shapeClips.push_back(shape);
  }
  return timeline;
}

const CompositionState kBase = CompositionState::defaultState();
const Date kNow(1767229200);

void BM_SegmentExportUnits(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  for (auto _ : state) benchmark::DoNotOptimize(segmentExportUnits(timeline));
}
BENCHMARK(BM_SegmentExportUnits)->Unit(benchmark::kMillisecond);

void BM_MovingSegments(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  // Segment 199 (995 to 1000 s) is in no group, so it moves alone.
  const std::unordered_set<Uuid> moved = {timeline.segments.back().id};
  for (auto _ : state) benchmark::DoNotOptimize(movingSegments(timeline, moved, 0, kBase, kNow));
}
BENCHMARK(BM_MovingSegments)->Unit(benchmark::kMillisecond);

void BM_RippleDelete(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  // Both ends fall inside grouped segments: 102.5 halves segment 20 (100 to 105 s) and 407.5
  // halves segment 81 (405 to 410 s), with 60 whole segments between them.
  for (auto _ : state) benchmark::DoNotOptimize(rippleDelete(timeline, 102.5, 407.5, kBase, kNow));
}
BENCHMARK(BM_RippleDelete)->Unit(benchmark::kMillisecond);

void BM_SplitSegment(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  // Segment 100 spans 500 to 505 s and is grouped with 101, so 502.5 cuts a grouped segment in
  // half.
  const Uuid id = timeline.segments[100].id;
  for (auto _ : state) benchmark::DoNotOptimize(splitSegment(timeline, id, 502.5, kBase, kNow));
}
BENCHMARK(BM_SplitSegment)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
