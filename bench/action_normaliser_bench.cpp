// links: vorna_timeline vorna_timeline_reference
// Cost of the action normaliser and the block builder on a long project: 10,000 actions over
// 100 recorded segments. The normaliser runs on every live change during a take, so the
// shipped form must stay well inside a frame (under 10 ms here); the reference forms, which
// evaluate the composition from scratch for every action, show what the fold saves.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "reference/ReferenceActionEvaluation.hpp"
#include "timeline/ActionBlocks.hpp"
#include "timeline/ActionNormalizer.hpp"

namespace vorna {
namespace {

constexpr int kActionCount = 10'000;
constexpr int kSegmentCount = 100;
constexpr double kSpacing = 0.1;  // seconds between actions: a 1,000 s timeline
constexpr double kDuration = kActionCount * kSpacing;

// 100 segments of 9.5 s with half-second gaps, each opened by a whole-layout action as a
// take writes one; between them live changes of every kind with few values, so that many
// set what is already in force. Stored in recording order, as a take appends them.
TimelineProject makeTimeline() {
  std::mt19937 random(11);
  const auto source = [&] { return random() % 2 == 0 ? SourceID::source1 : SourceID::source2; };
  TimelineProject timeline;
  timeline.duration = kDuration;
  const double segmentLength = kDuration / kSegmentCount;
  for (int i = 0; i < kSegmentCount; ++i)
    timeline.segments.push_back({Uuid::random(), std::nullopt, i * segmentLength, i * segmentLength + 9.5, 0});
  const int layoutEvery = kActionCount / kSegmentCount;
  for (int i = 0; i < kActionCount; ++i) {
    TimelineActionType type = TimelineActionType::visibility(source(), random() % 2 == 0);
    if (i % layoutEvery == 0) {
      CompositionState c;
      c.setPercent(random() % 2 == 0 ? SplitValue::fifty : SplitValue::seventyFive, SourceID::source1);
      type = TimelineActionType::layout(c);
    } else {
      switch (random() % 4) {
        case 0:
          type = TimelineActionType::zoom(source(), random() % 2 == 0 ? ZoomLevel::oneHundred : ZoomLevel::oneFifty);
          break;
        case 1:
          type = TimelineActionType::framing(source(), SourceFraming::defaultFor(source()));
          break;
        case 2:
          type =
              TimelineActionType::popup(random() % 2 == 0 ? std::optional<PopupState>{} : std::optional(PopupState{}));
          break;
        default:
          break;
      }
    }
    timeline.actions.push_back({Uuid::random(), i * kSpacing, type});
  }
  return timeline;
}

const CompositionState kBase = CompositionState::defaultState();

void BM_NormalizedActions(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  for (auto _ : state) benchmark::DoNotOptimize(normalizedActions(timeline.actions, kBase));
}
BENCHMARK(BM_NormalizedActions)->Unit(benchmark::kMillisecond);

void BM_ReferenceNormalizedActions(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  for (auto _ : state) benchmark::DoNotOptimize(reference::normalizedActions(timeline.actions, kBase));
}
BENCHMARK(BM_ReferenceNormalizedActions)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ActionBlocks(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  for (auto _ : state) benchmark::DoNotOptimize(actionBlocks(timeline, kBase));
}
BENCHMARK(BM_ActionBlocks)->Unit(benchmark::kMillisecond);

void BM_ReferenceActionBlocks(benchmark::State& state) {
  const TimelineProject timeline = makeTimeline();
  for (auto _ : state) benchmark::DoNotOptimize(reference::actionBlocks(timeline, kBase));
}
BENCHMARK(BM_ReferenceActionBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vorna
