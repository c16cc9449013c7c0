// The text the workspace shows about a take's lost frames, from the take's counts, and about
// the sound its microphone's file holds silence for instead, from the file's stretches.
#include <gtest/gtest.h>

#include "workspace/FrameLossStatus.hpp"
#include "workspace/SoundMissingStatus.hpp"

namespace vorna {
namespace {

// Builds the counts of one screen's take. Every interval without a new picture is a repeat, and
// only repeats that aren't `unchanged` read as lost: counts(600, 20, 580) has 580 repeats, all
// unchanged, so nothing is lost, while counts(693, 14) has 679 repeats, all lost.
RecordedFrameCounts counts(std::int64_t due, std::int64_t fresh, std::int64_t unchanged = 0) {
  RecordedFrameCounts c;
  c.intervalsDue = due;
  c.newPictures = fresh;
  c.unchanged = unchanged;
  c.repeats = due - fresh;
  return c;
}

TEST(FrameLossStatus, TellsTheFramesEachScreenLostWhileRecordingAndAShortfallAfterTheTake) {
  // The empty name of source 2 is deliberate: its line must fall back to "Source 2".
  const SlotNames names{{SourceID::source1, "Display 1"}, {SourceID::source2, ""}};
  struct Case {
    const char* what;
    std::map<SourceID, RecordedFrameCounts> counts;
    bool whileRecording;
    std::string expected;
  };
  // The headline gives the worst screen's share, not the average: 12 and 300 of 600 frames give
  // 50.0%, not 26.0%. While recording, a single lost frame is told (1 / 600 rounds to 0.2%); after
  // the take the same counts give no text.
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

TEST(SoundMissingStatus, TellsHowMuchSoundIsMissingAndWhereOnTheTimeline) {
  struct Case {
    const char* what;
    std::vector<SoundGap> gaps;
    std::string microphone;
    double takeStart;
    std::string expected;
  };
  // Gap starts count from the take's start, so 12.95 s in a take at 62 s is 74.95 s on the
  // timeline, cut down to 01:14 rather than rounded up. The tenth of a second is tested on the
  // sum: 0.06 s alone stays silent, but 0.05 + 0.06 = 0.11 s is told. The last row's 3.0 s
  // includes the two stretches that are not listed.
  const Case cases[] = {
      {"nothing missing", {}, "Desk microphone", 0, ""},
      {"less than a tenth of a second", {{.start = 3, .duration = 0.06}}, "Desk microphone", 0, ""},
      {"one stretch, in a take that begins 1:02 into the timeline",
       {{.start = 12.95, .duration = 2.37}},
       "Desk microphone",
       62,
       "Sound missing 2.4 s\nDesk microphone: 2.4 s at 01:14"},
      {"several short ones add up, each told; a microphone without a name",
       {{.start = 0, .duration = 0.05}, {.start = 4.5, .duration = 0.06}},
       "",
       0,
       "Sound missing 0.1 s\nMicrophone: 0.1 s at 00:00, 0.1 s at 00:04"},
      {"more than four: the first four, then how many more",
       {{.start = 1, .duration = 0.5},
        {.start = 2, .duration = 0.5},
        {.start = 3, .duration = 0.5},
        {.start = 4, .duration = 0.5},
        {.start = 5, .duration = 0.5},
        {.start = 6, .duration = 0.5}},
       "Mic",
       0,
       "Sound missing 3.0 s\nMic: 0.5 s at 00:01, 0.5 s at 00:02, 0.5 s at 00:03, 0.5 s at 00:04, and 2 more"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(soundMissingStatus(c.gaps, c.microphone, c.takeStart), c.expected) << c.what;
  }
}

// One status, whose first line the workspace's header shows: both headlines there.
TEST(SoundMissingStatus, SharesTheFrameLossStatusWithBothHeadlinesFirst) {
  const std::string frames = "Take dropped 3.4%\nDisplay 1: 20 of 600 frames (3.4%)";
  const std::string sound = "Sound missing 2.4 s\nDesk microphone: 2.4 s at 00:12";
  // Only the first line of each text is joined with the dot; the detail lines follow whole, frames
  // before sound.
  EXPECT_EQ(takeLossStatus(frames, sound),
            "Take dropped 3.4% · Sound missing 2.4 s\nDisplay 1: 20 of 600 frames (3.4%)\nDesk microphone: 2.4 s at "
            "00:12");
  // With one side empty the other comes back unchanged, with no stray separator or line break.
  EXPECT_EQ(takeLossStatus(frames, ""), frames);
  EXPECT_EQ(takeLossStatus("", sound), sound);
  EXPECT_EQ(takeLossStatus("", ""), "");
}

}  // namespace
}  // namespace vorna
