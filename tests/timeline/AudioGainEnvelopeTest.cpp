/*
 * Checks how volume blocks turn into a playback level over time. Percentages map to levels, a list
 * of blocks becomes spans of level other than 1, and the finished envelope answers queries for the
 * level at a time and for the next change. Blocks are read as start and end events in time order,
 * so an end returns the level to 1 even where another block is still running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timeline/AudioGainEnvelope.hpp"

namespace vorna {
namespace {

// Draws new ids on every call, so the expectations here compare times and levels and no ids.
AudioVolumeBlock block(double start, double end, double percent) {
  return AudioVolumeBlock{Uuid::random(), Uuid::random(), start, end, percent};
}

TEST(AudioGainEnvelope, PercentagesBecomeLevelsUpToTwo) {
  struct Case {
    double percent;
    double level;
  };
  // A level is percent / 100 held to 0...2: 250 would be 2.5 and gives 2.0, -10 gives 0.0, and NaN
  // has to come out as silence instead of spreading into the gain.
  const Case cases[] = {{100, 1.0}, {150, 1.5}, {200, 2.0}, {250, 2.0},
                        {50, 0.5},  {0, 0.0},   {-10, 0.0}, {std::nan(""), 0.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(AudioGainEnvelope::levelForPercent(c.percent), c.level) << c.percent;
}

TEST(AudioGainEnvelope, LevelsFollowTheBlocksInTheirEventOrder) {
  using Span = AudioGainEnvelope::Span;
  struct Case {
    const char* name;
    std::vector<AudioVolumeBlock> blocks;
    std::vector<Span> spans;
  };
  // Stretches at level 1 have no span. For equal starts, 1 s sets 0.5 and then 2.0, the end at 2 s
  // sets 1, and the end at 3 s finds 1 already. On the grid, 1.0004 * 600 = 600.24 rounds to 600,
  // which is 1.0 s.
  const Case cases[] = {
      {"none", {}, {}},
      {"one block, back to 1 at its end", {block(1, 2, 150)}, {{1, 2, 1.5}}},
      {"listed out of order, adjacent", {block(2, 3, 200), block(1, 2, 50)}, {{1, 2, 0.5}, {2, 3, 2.0}}},
      // The inner block's end returns the level to 1 although the outer block still runs.
      {"nested", {block(0, 10, 50), block(2, 5, 200)}, {{0, 2, 0.5}, {2, 5, 2.0}}},
      // The first block's end, the later event, returns the level to 1 inside the second.
      {"overlapping", {block(0, 4, 50), block(2, 6, 200)}, {{0, 2, 0.5}, {2, 4, 2.0}}},
      {"equal starts: the later listed wins", {block(1, 3, 50), block(1, 2, 200)}, {{1, 2, 2.0}}},
      {"a block at 100 % changes nothing", {block(1, 2, 100)}, {}},
      {"equal neighbours merge", {block(1, 2, 50), block(2, 3, 50)}, {{1, 3, 0.5}}},
      {"an empty or reversed block sets nothing", {block(2, 2, 50), block(3, 1, 50)}, {}},
      {"times on a 1/600 s grid", {block(1.0004, 1.9996, 50)}, {{1.0, 2.0, 0.5}}},
  };
  for (const Case& c : cases) {
    const auto envelope = AudioGainEnvelope::fromVolumeBlocks(c.blocks);
    EXPECT_EQ(envelope.spans(), c.spans) << c.name;
  }
}

TEST(AudioGainEnvelope, QueriesByTime) {
  const auto envelope = AudioGainEnvelope::fromVolumeBlocks({block(1, 2, 50), block(3, 4, 200)});
  struct Case {
    double t;
    double level;
    double next;
  };
  // Infinity stands for no further change, so a caller can take the minimum with its own end time.
  const double never = std::numeric_limits<double>::infinity();
  // Spans are half-open: at 2 s the first block has ended, so the level is 1 and the next change
  // is the start at 3 s.
  const Case cases[] = {{0, 1, 1}, {1, 0.5, 2}, {1.999, 0.5, 2}, {2, 1, 3}, {3.5, 2, 4}, {4, 1, never}, {10, 1, never}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(envelope.level(c.t), c.level) << c.t;
    EXPECT_DOUBLE_EQ(envelope.nextChange(c.t), c.next) << c.t;
  }
  EXPECT_TRUE(AudioGainEnvelope().isUnity());
  EXPECT_DOUBLE_EQ(AudioGainEnvelope().level(5), 1.0);
}

}  // namespace
}  // namespace vorna
