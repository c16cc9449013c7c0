#include <gtest/gtest.h>

#include "media/KeyFramePolicy.hpp"
#include "media/PixelRect.hpp"

namespace vorna {
namespace {

struct FitCase {
  int sourceWidth;
  int sourceHeight;
  PixelRect bounds;
  int alignment;
  PixelRect expected;
};

TEST(AspectFitRect, FitsCentresAndAlignsInsideBounds) {
  const FitCase cases[] = {
      {64, 48, {0, 0, 64, 48}, 2, {0, 0, 64, 48}},             // same size: the whole area
      {32, 48, {0, 0, 64, 48}, 2, {16, 0, 32, 48}},            // narrower: bars left and right
      {128, 48, {0, 0, 64, 48}, 2, {0, 12, 64, 24}},           // wider: bars top and bottom
      {1280, 720, {0, 0, 1919, 1079}, 2, {0, 0, 1918, 1079}},  // odd bounds keep the fit inside
      {10, 10, {0, 0, 21, 10}, 2, {4, 0, 10, 10}},             // centre 5.5 moved down to an even column
      {10, 10, {0, 0, 21, 10}, 1, {5, 0, 10, 10}},
      {1, 0, {0, 0, 2, 2}, 2, {0, 0, 0, 0}},  // no area: nothing to draw
      {3, 1, {0, 0, 2, 2}, 2, {0, 0, 2, 1}},  // never below one pixel
  };
  for (const FitCase& c : cases) {
    const PixelRect r = aspectFitRect(c.sourceWidth, c.sourceHeight, c.bounds, c.alignment);
    EXPECT_EQ(r, c.expected) << c.sourceWidth << "x" << c.sourceHeight << " -> " << r.x << "," << r.y << " " << r.width
                             << "x" << r.height;
    EXPECT_LE(r.x + r.width, c.bounds.x + c.bounds.width);
    EXPECT_LE(r.y + r.height, c.bounds.y + c.bounds.height);
  }
}

TEST(KeyFramePolicy, ForcesTheFirstFrameAndAfterTheLongestSpacing) {
  KeyFramePolicy policy(2'000'000);
  EXPECT_TRUE(policy.shouldForceKeyFrame(0));
  EXPECT_FALSE(policy.shouldForceKeyFrame(1'000'000));
  EXPECT_FALSE(policy.shouldForceKeyFrame(1'999'999));
  EXPECT_TRUE(policy.shouldForceKeyFrame(2'000'000));
  // Slow frames: each one far enough from the last key frame is forced.
  EXPECT_TRUE(policy.shouldForceKeyFrame(4'500'000));
  EXPECT_FALSE(policy.shouldForceKeyFrame(5'000'000));
}

TEST(KeyFramePolicy, KeyFramesTheEncoderMadeItselfPushTheNextForcedOneBack) {
  KeyFramePolicy policy(2'000'000);
  EXPECT_TRUE(policy.shouldForceKeyFrame(0));
  EXPECT_FALSE(policy.shouldForceKeyFrame(1'500'000));
  policy.keyFrameWritten(1'500'000);  // a scene cut
  EXPECT_FALSE(policy.shouldForceKeyFrame(2'500'000));
  EXPECT_TRUE(policy.shouldForceKeyFrame(3'500'000));
  // A late report of an older key frame does not move the last one back.
  policy.keyFrameWritten(1'000'000);
  EXPECT_FALSE(policy.shouldForceKeyFrame(5'000'000));
  EXPECT_TRUE(policy.shouldForceKeyFrame(5'500'000));
}

TEST(KeyFramePolicy, NoSpacingForcesOnlyTheFirstFrame) {
  KeyFramePolicy policy(0);
  EXPECT_TRUE(policy.shouldForceKeyFrame(0));
  EXPECT_FALSE(policy.shouldForceKeyFrame(100'000'000));
}

}  // namespace
}  // namespace vorna
