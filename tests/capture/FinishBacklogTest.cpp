// Which pictures a writer behind its source encodes at a take's finish, when the time left
// allows fewer than it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "capture/FinishBacklog.hpp"

namespace vorna {
namespace {

// The backlog `held` pictures long run through the rule as the writer runs it: one picture at a
// time, each kept one spending one of the `affordable` encodes. Which ones are encoded.
std::vector<bool> kept(int held, int affordable) {
  std::vector<bool> encoded;
  int leftOut = 0;
  for (int i = 0; i < held; ++i) {
    const bool keep = keepAtFinish(held - i, affordable, leftOut);
    encoded.push_back(keep);
    leftOut = keep ? 0 : leftOut + 1;
    if (keep) --affordable;
  }
  return encoded;
}

// The most pictures in a row the file goes without, counting from the last one encoded before
// the backlog (index -1) to the backlog's newest.
int longestGap(const std::vector<bool>& encoded) {
  int longest = 0;
  int run = 0;
  for (const bool keep : encoded) {
    run = keep ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST(FinishBacklogTest, ThePicturesKeptAreSpreadOverTheBacklogTheNewestAmongThem) {
  struct Case {
    int held;
    int affordable;
    int encoded;  // how many the rule encodes
    int gap;      // the longest run it leaves out: as short as `encoded` pictures allow
  };
  for (const Case c : {Case{6, 6, 6, 0}, Case{6, 9, 6, 0}, Case{6, 3, 3, 1}, Case{6, 2, 2, 2}, Case{6, 1, 1, 5},
                       Case{5, 2, 2, 2}, Case{12, 4, 4, 2}, Case{7, 3, 3, 2}, Case{6, 0, 1, 5}, Case{1, 0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.held << " held, " << c.affordable << " affordable");
    const std::vector<bool> encoded = kept(c.held, c.affordable);
    EXPECT_EQ(std::count(encoded.begin(), encoded.end(), true), c.encoded);
    EXPECT_EQ(longestGap(encoded), c.gap);
    EXPECT_TRUE(encoded.back()) << "the newest picture goes on to the encoder";
  }
}

}  // namespace
}  // namespace vorna
