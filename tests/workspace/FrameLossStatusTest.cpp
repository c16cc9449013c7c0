// The text the workspace shows about a take's lost frames, from the take's counts.
#include <gtest/gtest.h>

#include "workspace/FrameLossStatus.hpp"

namespace vorna {
namespace {

RecordedFrameCounts counts(std::int64_t due, std::int64_t fresh, std::int64_t unchanged = 0) {
  RecordedFrameCounts c;
  c.intervalsDue = due;
  c.newPictures = fresh;
  c.unchanged = unchanged;
  c.repeats = due - fresh;
  return c;
}

TEST(FrameLossStatus, TellsTheFramesEachScreenLostWhileRecordingAndAShortfallAfterTheTake) {
  const SlotNames names{{SourceID::source1, "Display 1"}, {SourceID::source2, ""}};
  struct Case {
    const char* what;
    std::map<SourceID, RecordedFrameCounts> counts;
    bool whileRecording;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing lost", {{SourceID::source1, counts(600, 600)}}, true, ""},
      {"a still screen loses nothing", {{SourceID::source1, counts(600, 20, 580)}}, false, ""},
      {"one frame lost, while recording",
       {{SourceID::source1, counts(600, 599)}},
       true,
       "Dropped 0.2%\nDisplay 1: 1 of 600 frames (0.2%)"},
      {"one frame lost is no shortfall after the take", {{SourceID::source1, counts(600, 599)}}, false, ""},
      {"a slideshow after the take",
       {{SourceID::source1, counts(693, 14)}},
       false,
       "Take dropped 98.0%\nDisplay 1: 679 of 693 frames (98.0%)"},
      {"both slots, the second without a name",
       {{SourceID::source1, counts(600, 588)}, {SourceID::source2, counts(600, 300)}},
       true,
       "Dropped 50.0%\nDisplay 1: 12 of 600 frames (2.0%)\nSource 2: 300 of 600 frames (50.0%)"},
      {"no intervals yet", {{SourceID::source1, counts(0, 0)}}, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frameLossStatus(c.counts, names, c.whileRecording), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vorna
