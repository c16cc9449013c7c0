// The shipped block builder and normaliser fold the once-sorted actions; the reference forms
// evaluate every composition from scratch. On generated timelines full of near-coincident
// times, repeated values, shared ids and awkward segments both must agree exactly.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "ActionFixtures.hpp"
#include "reference/ReferenceActionEvaluation.hpp"
#include "timeline/ActionBlocks.hpp"
#include "timeline/ActionNormalizer.hpp"

namespace vorna {
namespace {

using namespace vorna::testing;

// Builds random timelines crowded around the places where rounding and tolerances decide. Times
// and values are drawn from random_, seeded by the caller, while the ids come from Uuid::random().
// The standard does not fix how uniform_int_distribution maps its draws, so a seed stands for the
// same times and values only with the same standard library.
class TimelineGenerator {
 public:
  explicit TimelineGenerator(unsigned seed) : random_(seed) {}

  TimelineProject timeline(int actionCount) {
    TimelineProject t = timelineOf(20, {}, {});
    const int segmentCount = pick(0, 5);
    double previousEnd = 0;
    for (int i = 0; i < segmentCount; ++i) {
      // About three in ten segments start where the last one ended; the others start anywhere from
      // -1 to 21 s in quarter seconds, so they can overlap, come out of order or lie past the 20 s
      // end.
      const double start = chance(30) ? previousEnd : pick(-4, 84) * 0.25;
      std::optional<double> end;
      // One in five stays open. The lengths include values just below, at and just above the 0.05
      // s minimum for a block.
      if (!chance(20)) end = start + std::array{0.03, 0.05, 0.0501, 1.0, 3.0, 7.5, 30.0}[pick(0, 6)];
      t.segments.push_back(segment(Uuid::random(), start, end));
      previousEnd = end.value_or(20);
    }
    // Segment edges are the first anchors for action times, and each action's time joins them
    // below, so that later actions can form chains of near times.
    std::vector<double> times;
    for (const RecordingSegment& s : t.segments) {
      times.push_back(s.startTime);
      times.push_back(s.effectiveEnd(20));
    }
    for (int i = 0; i < actionCount; ++i) {
      double time = pick(-2, 84) * 0.25;
      // Half of the actions are moved beside an earlier time. The offsets lie around 0.0001 s,
      // half a millisecond and the shortest block.
      if (!times.empty() && chance(50)) {
        static constexpr std::array offsets{0.0,     0.00003, -0.00005, 0.0001, -0.0001, 0.00012, 0.0002,
                                            0.00049, 0.0005,  0.00051,  0.03,   0.05,    -0.03};
        time = times[static_cast<std::size_t>(pick(0, static_cast<int>(times.size()) - 1))] +
               offsets[static_cast<std::size_t>(pick(0, offsets.size() - 1))];
      }
      times.push_back(time);
      Uuid id = Uuid::random();
      // Now and then an id is used again, as the normaliser leaves out all actions of one id when
      // it looks up the value before.
      if (!t.actions.empty() && chance(5)) id = t.actions[static_cast<std::size_t>(pick(0, t.actions.size() - 1))].id;
      t.actions.push_back({id, time, type()});
    }
    return t;
  }

 private:
  // Takes the unsigned results of size() - 1, so the container must not be empty. The cast makes
  // the call go to the int overload rather than back to this one.
  int pick(int low, std::size_t high) { return pick(low, static_cast<int>(high)); }
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(0, 99) < percent; }
  SourceID source() { return chance(50) ? SourceID::source1 : SourceID::source2; }

  // Few values per lane, so that repeats (and so no-op actions) are common.
  TimelineActionType type() {
    static const PopupState popup{SourceID::source2, SourceID::source1, PopupPosition::topLeft, PopupSize::small,
                                  PopupShape::circle};
    static const SourceFraming fit{SourceFitMode::fit, SourceAnchor::center, {0.5, 0}};
    // Of ten draws one is a layout, two are popups, three zooms, two framings and two
    // visibilities.
    switch (pick(0, 9)) {
      case 0: {
        CompositionState c;
        if (chance(50)) c.setPercent(SplitValue::fifty, SourceID::source1);
        if (chance(30)) c.popup = popup;
        if (chance(30)) c.source2Zoom = ZoomLevel::oneFifty;
        return TimelineActionType::layout(c);
      }
      case 1:
      case 2:
        return TimelineActionType::popup(chance(50) ? std::optional(popup) : std::nullopt);
      case 3:
      case 4:
      case 5:
        return TimelineActionType::zoom(source(), chance(50) ? ZoomLevel::oneHundred : ZoomLevel::oneFifty);
      case 6:
      case 7: {
        const SourceID s = source();
        return TimelineActionType::framing(s, chance(50) ? fit : SourceFraming::defaultFor(s));
      }
      default:
        return TimelineActionType::visibility(source(), chance(50));
    }
  }

  std::mt19937 random_;
};

TEST(ActionEvaluationOracle, ShippedBlocksAndNormaliserMatchTheReferenceForms) {
  CompositionState zoomedBase = kBase;
  zoomedBase.source1Zoom = ZoomLevel::oneFifty;
  zoomedBase.source2Visible = false;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    TimelineGenerator generator(seed);
    // Every tenth seed gets 200 actions; the others get seed % 40, from 1 to 39.
    const TimelineProject timeline = generator.timeline(seed % 10 == 0 ? 200 : static_cast<int>(seed % 40));
    const CompositionState& base = seed % 3 == 0 ? zoomedBase : kBase;

    const auto normalized = normalizedActions(timeline.actions, base);
    ASSERT_EQ(normalized, reference::normalizedActions(timeline.actions, base)) << "seed " << seed;
    ASSERT_EQ(actionBlocks(timeline, base), reference::actionBlocks(timeline, base)) << "seed " << seed;

    // The normalised list goes back into the timeline so that the blocks are also compared on
    // input that is already sorted and thinned out.
    TimelineProject edited = timeline;
    edited.actions = normalized;
    ASSERT_EQ(actionBlocks(edited, base), reference::actionBlocks(edited, base)) << "seed " << seed;
    // Dropping does not cascade within one pass, so a second pass may drop more: compare it
    // too rather than expect a fixed point.
    ASSERT_EQ(normalizedActions(normalized, base), reference::normalizedActions(normalized, base)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace vorna
