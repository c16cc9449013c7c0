/*
 * Checks the edits that set a volume percentage over a time range of a timeline. Setting a value
 * clamps the range, cuts existing blocks segment by segment, adds one new block per segment long
 * enough, and leaves a normalised list; the cut, the normaliser and the probe that reads a
 * percentage back are also tested directly. 100 % is expressed by having no block at all. Results
 * are compared mostly through a view without ids, because blocks made by an edit get fresh ones.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "timeline/AudioVolumeEdits.hpp"

namespace vorna {
namespace {

// The parse result is dereferenced unchecked, so the text must be a well-formed UUID.
Uuid id(const char* text) { return *Uuid::parse(text); }

const Uuid kSeg1 = id("51000000-0000-4000-8000-000000000001");
const Uuid kSeg2 = id("52000000-0000-4000-8000-000000000002");
const Uuid kBlockA = id("B1000000-0000-4000-8000-00000000000A");
const Uuid kBlockB = id("B2000000-0000-4000-8000-00000000000B");
// The two dates differ so that a test can tell a stamped updatedAt from an untouched one.
const Date kBefore(1767225600);
const Date kNow(1767229200);

AudioVolumeBlock block(const Uuid& blockID, const Uuid& segment, double start, double end, double percent) {
  return {blockID, segment, start, end, percent};
}

// A twenty-second timeline: segment 1 over 0...10, a gap, then segment 2 from 12, still
// open (so it ends at the duration).
TimelineProject timeline(std::vector<AudioVolumeBlock> blocks = {}) {
  TimelineProject t;
  t.id = id("11111111-0000-4000-8000-000000000000");
  t.createdAt = kBefore;
  t.updatedAt = kBefore;
  t.duration = 20;
  // The gap from 10 to 12 and the missing end of segment 2 are what the range cases rely on: an
  // edit has to skip the gap and take 20, the duration, as the open end.
  t.segments = {{kSeg1, std::nullopt, 0, 10.0, 0}, {kSeg2, std::nullopt, 12, std::nullopt, 0}};
  t.audioVolumeBlocks = std::move(blocks);
  return t;
}

// What a block is, without its id.
struct Span {
  Uuid segment;
  double start;
  double end;
  double percent;
  // The times and percentages are compared exactly, without a tolerance, so an expected value must
  // be the very double the edit produces.
  friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spans(const std::vector<AudioVolumeBlock>& blocks) {
  std::vector<Span> result;
  for (const AudioVolumeBlock& b : blocks) result.push_back({b.segmentID, b.startTime, b.endTime, b.volumePercent});
  return result;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Span;
// without it a failed comparison would print raw bytes.
void PrintTo(const Span& s, std::ostream* os) {
  *os << "{"
      << (s.segment == kSeg1   ? "seg1"
          : s.segment == kSeg2 ? "seg2"
                               : "other")
      << " " << s.start << "-" << s.end << " @" << s.percent << "}";
}

// Each case runs one edit on the same two segments and compares the complete resulting block list,
// order included.
TEST(AudioVolumeSetting, CutsEachSegmentsBlocksAndAddsOnePerSegment) {
  struct Case {
    const char* what;
    std::vector<AudioVolumeBlock> blocks;
    double percent;
    double start;
    double end;
    std::vector<Span> expected;
  };
  // The range is intersected with each segment before anything is cut: 6...15 gives 6...10 in
  // segment 1 and 12...15 in segment 2. An intersection under 0.05 s skips that segment, cut
  // included, so 9.96...10 leaves the block at 30 % whole. A block lying outside its own segment,
  // such as 10.5...11.5, is not reached even by a range over the whole timeline.
  const Case cases[] = {
      {"a range over two segments adds one block per segment, cut to each",
       {},
       50,
       6,
       15,
       {{kSeg1, 6, 10, 50}, {kSeg2, 12, 15, 50}}},
      {"the range is held at zero", {}, 150, -5, 3, {{kSeg1, 0, 3, 150}}},
      {"an open segment ends at the duration, and so does the range", {}, 80, 18, 30, {{kSeg2, 18, 20, 80}}},
      {"a segment overlapping by 0.04 s is left alone",
       {block(kBlockA, kSeg1, 9, 10, 30)},
       60,
       9.96,
       14,
       {{kSeg1, 9, 10, 30}, {kSeg2, 12, 14, 60}}},
      {"a range in the gap adds nothing", {}, 50, 10.2, 11.8, {}},
      {"80 inside a block of 120 leaves three blocks",
       {block(kBlockA, kSeg1, 0, 10, 120)},
       80,
       2,
       4,
       {{kSeg1, 0, 2, 120}, {kSeg1, 2, 4, 80}, {kSeg1, 4, 10, 120}}},
      {"100 over the whole timeline removes every block inside the segments",
       {block(kBlockA, kSeg1, 1, 3, 50), block(kBlockB, kSeg2, 13, 20, 150), block(kBlockA, kSeg1, 10.5, 11.5, 40)},
       100,
       0,
       20,
       {{kSeg1, 10.5, 11.5, 40}}},
      {"100 over part of a block leaves its two ends",
       {block(kBlockA, kSeg1, 0, 10, 120)},
       100,
       2,
       4,
       {{kSeg1, 0, 2, 120}, {kSeg1, 4, 10, 120}}},
      {"the same percent over part of a block merges back into one",
       {block(kBlockA, kSeg1, 0, 10, 120)},
       120,
       2,
       4,
       {{kSeg1, 0, 10, 120}}},
      {"a new block next to an equal one merges with it",
       {block(kBlockA, kSeg1, 0, 2, 70)},
       70.0005,
       2,
       5,
       {{kSeg1, 0, 5, 70}}},
      {"a block of another segment in the range is kept",
       {block(kBlockB, kSeg2, 3, 5, 30)},
       50,
       2,
       6,
       {{kSeg1, 2, 6, 50}, {kSeg2, 3, 5, 30}}},
  };
  for (const Case& c : cases) {
    const TimelineProject before = timeline(c.blocks);
    const TimelineProject after = settingAudioVolume(before, c.percent, c.start, c.end, kNow);
    EXPECT_EQ(after.updatedAt, kNow) << c.what;
    EXPECT_EQ(spans(after.audioVolumeBlocks), c.expected) << c.what;
    // Putting the two fields that may change back to their old values lets one equality check
    // cover everything else in the project, including fields added later.
    TimelineProject rest = after;
    rest.audioVolumeBlocks = before.audioVolumeBlocks;
    rest.updatedAt = before.updatedAt;
    EXPECT_EQ(rest, before) << c.what << ": nothing but the blocks changes";
  }
}

// The range 2...4 splits the block 0...10 into a head, which keeps the id, and a tail. The new
// block and the tail both need ids of their own, or three blocks would share one.
TEST(AudioVolumeSetting, CutBlocksKeepTheFirstIdAndTheRestAreFresh) {
  const TimelineProject after = settingAudioVolume(timeline({block(kBlockA, kSeg1, 0, 10, 120)}), 80, 2, 4, kNow);
  ASSERT_EQ(after.audioVolumeBlocks.size(), 3u);
  EXPECT_EQ(after.audioVolumeBlocks[0].id, kBlockA);
  for (const AudioVolumeBlock* b : {&after.audioVolumeBlocks[1], &after.audioVolumeBlocks[2]}) {
    EXPECT_NE(b->id, kBlockA);
    EXPECT_FALSE(b->id.isNil());
  }
  EXPECT_NE(after.audioVolumeBlocks[1].id, after.audioVolumeBlocks[2].id);
}

TEST(AudioVolumeSetting, PercentIsHeldWithin0To200AndNear100SetsNoOverride) {
  struct Case {
    double percent;
    std::optional<double> stored;  // none: no block
  };
  // Values closer than about 0.001 to 100 count as 100 and store no block: 99.9995 is 0.0005 away.
  // At 0.002 away the value is stored as given, without rounding. A percent of 0 is a real
  // override and must not be confused with having none.
  const Case cases[] = {
      {-10, 0},
      {0, 0},
      {250, 200},
      {200, 200},
      {99.9995, std::nullopt},
      {100.0005, std::nullopt},
      {100, std::nullopt},
      {100.002, 100.002},
      {99.998, 99.998},
  };
  for (const Case& c : cases) {
    const TimelineProject after = settingAudioVolume(timeline(), c.percent, 2, 4, kNow);
    if (c.stored) {
      EXPECT_EQ(spans(after.audioVolumeBlocks), (std::vector<Span>{{kSeg1, 2, 4, *c.stored}})) << c.percent;
    } else {
      EXPECT_TRUE(after.audioVolumeBlocks.empty()) << c.percent;
    }
  }
}

TEST(AudioVolumeSetting, ARangeShorterThanTheMinimumSpanChangesNothing) {
  const TimelineProject before = timeline({block(kBlockA, kSeg1, 0, 10, 120)});
  EXPECT_EQ(settingAudioVolume(before, 50, 3, 3.04, kNow), before);
  EXPECT_EQ(settingAudioVolume(before, 50, 4, 2, kNow), before) << "reversed range";
  EXPECT_EQ(settingAudioVolume(before, 50, 19.98, 25, kNow), before) << "held to 0.02 s by the duration";
  // Two blocks remain: the new one over 0...0.05 and the old one's tail from 0.05 to 10.
  EXPECT_EQ(settingAudioVolume(before, 50, 0, 0.05, kNow).audioVolumeBlocks.size(), 2u) << "exactly 0.05 s is kept";
}

// Blocks must be told apart by segment and position, not by id. The range 5...15 becomes 5...10 in
// segment 1 and 12...15 in segment 2, leaving 0...5 and 15...20.
TEST(AudioVolumeSetting, WorksWhenBlockIdsRepeat) {
  // Both segments carry a block with the same id; each is cut on its own.
  const TimelineProject before = timeline({block(kBlockA, kSeg1, 0, 10, 120), block(kBlockA, kSeg2, 12, 20, 150)});
  const TimelineProject after = settingAudioVolume(before, 100, 5, 15, kNow);
  EXPECT_EQ(spans(after.audioVolumeBlocks), (std::vector<Span>{{kSeg1, 0, 5, 120}, {kSeg2, 15, 20, 150}}));
}

TEST(AudioVolumeCut, CutsOneBlockAroundARange) {
  // The percent is above 200 on purpose: it shows whether a block was passed through untouched, at
  // 250, or rebuilt by the cut, which clamps it to 200.
  const AudioVolumeBlock subject = block(kBlockA, kSeg1, 2, 6, 250);
  struct Case {
    const char* what;
    Uuid segment;
    double start;
    double end;
    std::vector<Span> expected;
    bool keepsOwnId;  // the first part (or the block itself) keeps the block's id
  };
  // Block and range are both half-open, so a range that merely touches an end at 2 or 6 does not
  // overlap the block. The original id goes to the head; if the range swallows the head, the
  // remaining tail gets a fresh id.
  const Case cases[] = {
      {"another segment leaves it whole and unclamped", kSeg2, 3, 4, {{kSeg1, 2, 6, 250}}, true},
      {"a range starting at its end leaves it whole", kSeg1, 6, 8, {{kSeg1, 2, 6, 250}}, true},
      {"a range ending at its start leaves it whole", kSeg1, 0, 2, {{kSeg1, 2, 6, 250}}, true},
      {"a range inside leaves both ends, clamped", kSeg1, 3, 4, {{kSeg1, 2, 3, 200}, {kSeg1, 4, 6, 200}}, true},
      {"a range over its start leaves the tail under a fresh id", kSeg1, 1, 4, {{kSeg1, 4, 6, 200}}, false},
      {"a range over its end leaves the head", kSeg1, 3, 7, {{kSeg1, 2, 3, 200}}, true},
      {"a range covering it removes it", kSeg1, 2, 6, {}, false},
  };
  for (const Case& c : cases) {
    const std::vector<AudioVolumeBlock> parts = cuttingRange(subject, c.segment, c.start, c.end);
    EXPECT_EQ(spans(parts), c.expected) << c.what;
    // Compares two truth values, so the id is checked in both directions: kept where the flag is
    // true and replaced where it is false. The covering case leaves no part, and its flag is not
    // read.
    if (!parts.empty()) {
      EXPECT_EQ(parts.front().id == kBlockA, c.keepsOwnId) << c.what;
    }
    if (parts.size() == 2) {
      EXPECT_NE(parts.back().id, kBlockA) << c.what;
    }
  }
}

// The cut by itself does not sort: the starts come out as 6, 0, 0, in the order of the input.
// Putting them in time order is left to the normaliser. The block of the other segment passes
// through although 3...6 lies inside it.
TEST(AudioVolumeCut, ListCutKeepsListOrder) {
  const std::vector<AudioVolumeBlock> blocks = {block(kBlockB, kSeg1, 5, 9, 40), block(kBlockA, kSeg2, 0, 20, 60),
                                                block(kBlockA, kSeg1, 0, 4, 80)};
  EXPECT_EQ(spans(cuttingAudioVolumeBlocks(blocks, kSeg1, 3, 6)),
            (std::vector<Span>{{kSeg1, 6, 9, 40}, {kSeg2, 0, 20, 60}, {kSeg1, 0, 3, 80}}));
}

// The steps run in a fixed order: drop blocks under 0.05 s, sort by start, then merge neighbours
// of one segment. Merging needs the first end and the second start to lie within 0.001 s of each
// other, on either side, and percentages that differ by less than about 0.001.
TEST(AudioVolumeNormaliser, DropsShortBlocksSortsAndMergesTouchingEqualOnes) {
  struct Case {
    const char* what;
    std::vector<AudioVolumeBlock> blocks;
    std::vector<Span> expected;
  };
  // The last case depends on that order. The block 1...1.03 goes first, which leaves a gap of 0.03
  // s between the other two, so they stay apart; merging before dropping would have joined all
  // three into 0...2.
  const Case cases[] = {
      {"a block under 0.05 s is dropped, one of exactly 0.05 s kept",
       {block(kBlockA, kSeg1, 1, 1.049, 50), block(kBlockA, kSeg1, 0, 0.05, 50), block(kBlockA, kSeg1, 3, 2, 50)},
       {{kSeg1, 0, 0.05, 50}}},
      {"sorted by start, equal starts keep their order, segments interleave",
       {block(kBlockA, kSeg2, 4, 5, 10), block(kBlockA, kSeg1, 1, 2, 20), block(kBlockA, kSeg2, 1, 3, 30)},
       {{kSeg1, 1, 2, 20}, {kSeg2, 1, 3, 30}, {kSeg2, 4, 5, 10}}},
      {"touching with 70 and 70.0005 merge to the second's end",
       {block(kBlockA, kSeg1, 2, 4, 70.0005), block(kBlockA, kSeg1, 0, 2, 70)},
       {{kSeg1, 0, 4, 70}}},
      {"70 and 70.01 stay apart",
       {block(kBlockA, kSeg1, 0, 2, 70), block(kBlockA, kSeg1, 2, 4, 70.01)},
       {{kSeg1, 0, 2, 70}, {kSeg1, 2, 4, 70.01}}},
      {"a gap under 0.001 s still touches",
       {block(kBlockA, kSeg1, 0, 2, 70), block(kBlockA, kSeg1, 2.0009, 4, 70)},
       {{kSeg1, 0, 4, 70}}},
      {"an overlap under 0.001 s still touches",
       {block(kBlockA, kSeg1, 0, 2, 70), block(kBlockA, kSeg1, 1.9995, 4, 70)},
       {{kSeg1, 0, 4, 70}}},
      {"a gap of 0.0015 s does not",
       {block(kBlockA, kSeg1, 0, 2, 70), block(kBlockA, kSeg1, 2.0015, 4, 70)},
       {{kSeg1, 0, 2, 70}, {kSeg1, 2.0015, 4, 70}}},
      {"blocks of different segments never merge",
       {block(kBlockA, kSeg1, 0, 2, 70), block(kBlockA, kSeg2, 2, 4, 70)},
       {{kSeg1, 0, 2, 70}, {kSeg2, 2, 4, 70}}},
      {"a run of three merges into one",
       {block(kBlockA, kSeg1, 0, 1, 50), block(kBlockB, kSeg1, 1, 2, 50), block(kBlockA, kSeg1, 2, 3, 50)},
       {{kSeg1, 0, 3, 50}}},
      {"a short block between two equal ones is dropped first, so they no longer touch",
       {block(kBlockA, kSeg1, 0, 1, 50), block(kBlockA, kSeg1, 1, 1.03, 50), block(kBlockA, kSeg1, 1.03, 2, 50)},
       {{kSeg1, 0, 1, 50}, {kSeg1, 1.03, 2, 50}}},
  };
  for (const Case& c : cases) EXPECT_EQ(spans(normalizedAudioVolumeBlocks(c.blocks)), c.expected) << c.what;
}

TEST(AudioVolumeNormaliser, SortIsStableOverManyEqualStarts) {
  // Enough blocks that a sort which is stable only on short inputs would show it.
  std::vector<AudioVolumeBlock> blocks;
  std::vector<Span> expectedAtOne;
  std::vector<Span> expectedAtThree;
  for (int i = 0; i < 40; ++i) {
    // Even numbers start at 3 and odd ones at 1, so the list must really be reordered, with twenty
    // blocks sharing each start.
    const double start = i % 2 == 0 ? 3 : 1;
    // The loop index serves as the percent. It makes every block recognisable in the result and
    // keeps neighbours from having equal values that could merge.
    const Span span{i % 3 == 0 ? kSeg1 : kSeg2, start, start + 1.5, static_cast<double>(i)};
    blocks.push_back(block(kBlockA, span.segment, span.start, span.end, span.percent));
    (start == 1 ? expectedAtOne : expectedAtThree).push_back(span);
  }
  // A stable sort gives the blocks at 1 s in input order, followed by those at 3 s in input order.
  std::vector<Span> expected = expectedAtOne;
  expected.insert(expected.end(), expectedAtThree.begin(), expectedAtThree.end());
  EXPECT_EQ(spans(normalizedAudioVolumeBlocks(blocks)), expected);
}

// Compares the whole block, id included: the merged block takes its id, start and percent from the
// first and its end from the second, so the second id disappears.
TEST(AudioVolumeNormaliser, AMergedBlockKeepsTheFirstIdAndPercent) {
  const std::vector<AudioVolumeBlock> merged =
      normalizedAudioVolumeBlocks({block(kBlockA, kSeg1, 0, 2, 70), block(kBlockB, kSeg1, 2, 4, 70.0005)});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0], block(kBlockA, kSeg1, 0, 4, 70));
}

TEST(AudioVolumeProbe, ReadsTheLastBlockCoveringTheMidpoint) {
  const TimelineProject t = timeline(
      {block(kBlockA, kSeg1, 0, 10, 120), block(kBlockA, kSeg1, 4, 6, 30), block(kBlockB, kSeg2, 12, 14, 170)});
  struct Case {
    const char* what;
    double start;
    double end;
    double percent;
  };
  // One instant decides the answer. For 3...5 it is 4, the start of the 30 % block and so inside
  // it; for 5...7 it is 6, where that block has ended and the 120 % block beneath shows again. The
  // range 1...1.04 has its midpoint in a 120 % block, but it is too short to be read and gives
  // 100.
  const Case cases[] = {
      {"midpoint in one block", 0, 2, 120},
      {"the later of two overlapping blocks wins", 3, 7, 30},
      {"midpoint on a block's start is inside", 3, 5, 30},
      {"midpoint on a block's end is outside it", 5, 7, 120},
      {"blocks of any segment count", 12, 13, 170},
      {"midpoint in no block", 10, 12, 100},
      {"a range shorter than 0.05 s is 100", 1, 1.04, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(audioVolumePercent(t, c.start, c.end), c.percent) << c.what;
}

}  // namespace
}  // namespace vorna
