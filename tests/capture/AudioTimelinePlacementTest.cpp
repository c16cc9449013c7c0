// Where captured runs of audio go in a take's file: exact placement of the first run, silence
// over holes, jitter and early runs followed on, and nothing after the stop.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "capture/AudioTimelinePlacement.hpp"

namespace vorna {
namespace {

constexpr int kRate = 1000;  // one frame per millisecond keeps the table readable
constexpr std::int64_t kOrigin = 5'000'000;

struct PlacedRun {
  std::int64_t atMs;  // capture time of the run's first frame, after the origin
  std::int64_t frames;
  std::optional<std::int64_t> endMs;
  AudioTimelinePlacement::Step expected;
};

struct Case {
  const char* what;
  std::vector<PlacedRun> runs;
  std::int64_t writtenAfter;
};

TEST(AudioTimelinePlacement, PlacesEveryRunAtItsCaptureTime) {
  const Case cases[] = {
      {"a first run after the origin is preceded by silence", {{300, 100, {}, {300, 0, 100}}}, 400},
      {"a first run at the origin", {{0, 100, {}, {0, 0, 100}}}, 100},
      {"a first run begun before the origin loses what came before", {{-40, 100, {}, {0, 40, 60}}}, 60},
      {"a run wholly before the origin is dropped, and the next follows on from it",
       {{-200, 100, {}, {0, 100, 0}}, {-100, 150, {}, {0, 100, 50}}},
       50},
      // Sound kept from before a take: the stamps of two runs leave a gap of 28 ms across the
      // origin, which is jitter, not a hole (it opened 8 ms of silence at a take's start).
      {"a run follows on across the origin from one wholly before it",
       {{-120, 100, {}, {0, 100, 0}}, {8, 100, {}, {0, 20, 80}}, {88, 100, {}, {0, 0, 100}}},
       180},
      {"runs that follow each other", {{0, 100, {}, {0, 0, 100}}, {100, 100, {}, {0, 0, 100}}}, 200},
      {"jitter within the tolerance is ignored both ways",
       {{0, 100, {}, {0, 0, 100}}, {140, 100, {}, {0, 0, 100}}, {160, 100, {}, {0, 0, 100}}},
       300},
      {"a hole is filled with silence up to the run's time",
       {{0, 100, {}, {0, 0, 100}}, {2100, 100, {}, {2000, 0, 100}}},
       2200},
      {"a source ahead of the clock runs on without a gap",
       {{0, 1000, {}, {0, 0, 1000}}, {900, 200, {}, {0, 0, 200}}, {100, 100, {}, {0, 0, 100}}},
       1300},
      {"nothing goes past the stop", {{0, 100, 60, {0, 0, 60}}, {100, 100, 60, {0, 0, 0}}}, 60},
      {"silence before a run is cut at the stop too", {{0, 100, {}, {0, 0, 100}}, {500, 100, 300, {200, 0, 0}}}, 300},
  };
  for (const Case& c : cases) {
    AudioTimelinePlacement placement(kOrigin, kRate);
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      const PlacedRun& run = c.runs[i];
      const std::optional<std::int64_t> end =
          run.endMs ? std::optional<std::int64_t>(kOrigin + *run.endMs * 1000) : std::nullopt;
      const auto step = placement.place(kOrigin + run.atMs * 1000, run.frames, end);
      EXPECT_EQ(step.silenceFrames, run.expected.silenceFrames) << c.what << ", run " << i;
      EXPECT_EQ(step.skipFrames, run.expected.skipFrames) << c.what << ", run " << i;
      EXPECT_EQ(step.keepFrames, run.expected.keepFrames) << c.what << ", run " << i;
    }
    EXPECT_EQ(placement.writtenFrames(), c.writtenAfter) << c.what;
  }
}

TEST(AudioTimelinePlacement, ARunOpensAStretchWhereItWouldBePrecededBySilence) {
  AudioTimelinePlacement placement(kOrigin, kRate);
  EXPECT_TRUE(placement.opensStretch(kOrigin)) << "the first run";
  placement.place(kOrigin - 200'000, 100, std::nullopt);
  EXPECT_TRUE(placement.opensStretch(kOrigin)) << "nothing kept yet";
  placement.place(kOrigin, 100, std::nullopt);
  const struct {
    const char* what;
    std::int64_t atMs;
    bool opens;
  } cases[] = {
      {"a run that follows on", 100, false},
      {"a run ahead of what is written", 20, false},
      {"jitter within the tolerance", 150, false},
      {"a run after a hole", 151, true},
  };
  for (const auto& c : cases) EXPECT_EQ(placement.opensStretch(kOrigin + c.atMs * 1000), c.opens) << c.what;
}

TEST(AudioTimelinePlacement, FillsUpToTheStopOnlyWhenShort) {
  AudioTimelinePlacement placement(kOrigin, kRate);
  placement.place(kOrigin, 100, std::nullopt);
  EXPECT_EQ(placement.fillTo(kOrigin + 400'000), 300);
  EXPECT_EQ(placement.writtenFrames(), 400);
  EXPECT_EQ(placement.fillTo(kOrigin + 200'000), 0);
  EXPECT_EQ(placement.writtenFrames(), 400);
}

}  // namespace
}  // namespace vorna
