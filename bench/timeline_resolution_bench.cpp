// links: vorna_document vorna_timeline_reference
// Cost of evaluating a timeline of 10,000 actions: the sorting one-off form against the
// sorted-list forms that the preview and the export call for every frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "document/LayoutInstructions.hpp"
#include "document/SortedTimelineActions.hpp"
#include "document/TimelineProject.hpp"
#include "reference/ReferenceActionEvaluation.hpp"

namespace vorna {
namespace {

constexpr int kActionCount = 10'000;
constexpr double kSpacing = 0.05;  // seconds between actions: a 500 s timeline
constexpr double kEnd = kActionCount * kSpacing;

// Live changes of every kind in a shuffled stored order. A whole-layout action opens every
// `layoutEvery`-th stretch (as each recorded take and each segment move writes one), the
// rest change one aspect of one source.
TimelineProject makeTimeline(int layoutEvery) {
  std::mt19937 random(7);
  const auto source = [&] { return random() % 2 == 0 ? SourceID::source1 : SourceID::source2; };
  TimelineProject timeline;
  timeline.duration = kEnd;
  for (int i = 0; i < kActionCount; ++i) {
    const double timestamp = i * kSpacing;
    TimelineActionType type = TimelineActionType::visibility(source(), random() % 2 == 0);
    if (i % layoutEvery == 0) {
      CompositionState c;
      c.setPercent(EnumTraits<SplitValue>::cases[random() % 5].value, SourceID::source1);
      type = TimelineActionType::layout(c);
    } else {
      switch (random() % 4) {
        case 0:
          type = TimelineActionType::zoom(source(), EnumTraits<ZoomLevel>::cases[random() % 5].value);
          break;
        case 1:
          type = TimelineActionType::framing(source(), SourceFraming::defaultFor(source()));
          break;
        case 2:
          type = TimelineActionType::popup(PopupState{SourceID::source1, SourceID::source2, PopupPosition::topRight,
                                                      PopupSize::small, PopupShape::circle});
          break;
        default:
          break;
      }
    }
    timeline.actions.push_back({Uuid::random(), timestamp, type});
  }
  std::shuffle(timeline.actions.begin(), timeline.actions.end(), random);
  return timeline;
}

const CompositionState kBase = CompositionState::defaultState();
// Late in the timeline and just before a whole-layout action, where a fold is longest.
constexpr double kQueryTime = kEnd * 0.9 - 0.01;

// Argument: actions per whole-layout action (10,000 = only the opening one).
void BM_CompositionStateSortingEachCall(benchmark::State& state) {
  const auto timeline = makeTimeline(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(reference::compositionAt(timeline.actions, kQueryTime, kBase));
}
BENCHMARK(BM_CompositionStateSortingEachCall)->Arg(200)->Arg(kActionCount)->Unit(benchmark::kMicrosecond);

void BM_StablySortedActions(benchmark::State& state) {
  const auto timeline = makeTimeline(200);
  for (auto _ : state) benchmark::DoNotOptimize(SortedTimelineActions(timeline.actions));
}
BENCHMARK(BM_StablySortedActions)->Unit(benchmark::kMicrosecond);

void BM_CompositionUpToSorted(benchmark::State& state) {
  const SortedTimelineActions sorted(makeTimeline(static_cast<int>(state.range(0))).actions);
  for (auto _ : state) benchmark::DoNotOptimize(sorted.compositionUpTo(kQueryTime, kBase));
}
BENCHMARK(BM_CompositionUpToSorted)->Arg(200)->Arg(kActionCount);

// One frame of a playback or export: every frame of a 30 fps sweep over the timeline, so
// that frames inside and outside transitions both count.
void BM_ResolvedLayoutPerFrame(benchmark::State& state) {
  const SortedTimelineActions sorted(makeTimeline(static_cast<int>(state.range(0))).actions);
  const Size canvas{1080, 1920};
  double t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sorted.resolvedLayout(t, kBase, canvas));
    t += 1.0 / 30;
    if (t > kEnd) t = 0;
  }
}
BENCHMARK(BM_ResolvedLayoutPerFrame)->Arg(200)->Arg(kActionCount);

}  // namespace
}  // namespace vorna
