// links: vorna_export
// The chunk timelines and headers of a whole chunk export, as a run makes them before each
// chunk's render: a timeline of 500 chunks with 10,000 actions, 1,000 volume blocks and 400
// shapes. One planner per run sorts and indexes once; each chunk then costs a search plus
// its own items. The per-unit baseline builds a planner for every chunk, as a loop that
// re-sorted the actions per chunk would.

#include <benchmark/benchmark.h>

#include <random>

#include "export/ExportChunkPlanner.hpp"
#include "timeline/SegmentExportUnits.hpp"

namespace vorna {
namespace {

constexpr int kUnitCount = 500;
constexpr double kSegmentLength = 4;
constexpr int kActionCount = 10'000;
constexpr double kDuration = kUnitCount * kSegmentLength;

TimelineProject makeTimeline() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> time(0, kDuration);
  TimelineProject timeline;
  timeline.duration = kDuration;
  for (int i = 0; i < kUnitCount; ++i) {
    timeline.segments.push_back({Uuid::random(), std::nullopt, i * kSegmentLength, (i + 1) * kSegmentLength, 0});
    for (int b = 0; b < 2; ++b)
      timeline.audioVolumeBlocks.push_back(
          {Uuid::random(), timeline.segments[i].id, i * kSegmentLength + b * 2, i * kSegmentLength + b * 2 + 1.5, 60});
  }
  for (int i = 0; i < kActionCount; ++i)
    timeline.actions.push_back(
        {Uuid::random(), time(random),
         TimelineActionType::zoom(SourceID::source1, i % 2 ? ZoomLevel::oneFifty : ZoomLevel::oneHundred)});
  for (int i = 0; i < 400; ++i) {
    ShapeClip shape;
    shape.id = Uuid::random();
    shape.startTime = time(random);
    shape.endTime = shape.startTime + 10;
    shape.creationOrder = i;
    timeline.shapeClips.push_back(shape);
  }
  return timeline;
}

const Date kNow(1767229200);

void BM_ChunksOfARun(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  const auto units = segmentExportUnits(timeline);
  const ProjectMetadata metadata;
  for (auto _ : state) {
    const ExportChunkPlanner planner(timeline);
    for (const auto& unit : units) benchmark::DoNotOptimize(planner.chunk(unit, metadata, kNow));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(units.size()));
}
BENCHMARK(BM_ChunksOfARun)->Unit(benchmark::kMillisecond);

void BM_ChunksPlannedPerUnit(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  const auto units = segmentExportUnits(timeline);
  const ProjectMetadata metadata;
  for (auto _ : state)
    for (const auto& unit : units) benchmark::DoNotOptimize(makeExportChunk(timeline, unit, metadata, kNow));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(units.size()));
}
BENCHMARK(BM_ChunksPlannedPerUnit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
