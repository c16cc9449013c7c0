/*
 * Scales one decoded picture again and again through a single DecodedFrameScaler and checks that
 * its two colours come out right each time. The picture comes from a generated two-colour video,
 * and the loops vary pixel format, width and height between calls. Since the scaler outlives them
 * all, anything it carries from one call to the next would show as a wrong colour.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "media/DecodedVideoFrame.hpp"
#include "media/VideoDecoder.hpp"
#include "support/TempDir.hpp"
#include "support/TwoColourVideo.hpp"

namespace vorna {
namespace {

using test::kTwoColourLeft;
using test::kTwoColourRight;
using test::Rgb;

// The draw sizes of a transition: odd RGB widths, where libswscale sets its context up anew
// on every call, and a size that changes from call to call.
TEST(DecodedFrameScaler, ReadsTheTaggedMatrixOnEveryCallWhateverTheDrawSize) {
  test::TempDir dir;
  const auto path = dir / "bt709.mp4";
  test::writeTwoColourVideo(path, 5);
  VideoDecoder decoder(path);
  const auto picture = decoder.next();
  ASSERT_TRUE(picture);

  DecodedFrameScaler scaler;
  for (const PixelFormat format : {PixelFormat::rgb24, PixelFormat::bgra, PixelFormat::rgba}) {
    for (int call = 0; call < 60; ++call) {
      // Neighbouring calls never share a width, and each width is odd: calls 0, 1 and 2 give 1707,
      // 109 and 53, and call 4 gives 107 + 2 * 4 = 115.
      const int width = call % 3 == 0 ? 1707 : call % 3 == 1 ? 107 + 2 * (call % 7) : 53;
      const int height = 40 + call % 5;
      const VideoFrame frame = scaler.scale(*picture, format, width, height);
      const std::uint8_t* row = frame.plane(0) + static_cast<std::ptrdiff_t>(height / 2) * frame.stride(0);
      const int bytes = format == PixelFormat::rgb24 ? 3 : 4;
      for (const auto& [x, expected] :
           {std::pair{width / 4, kTwoColourLeft}, std::pair{width * 3 / 4, kTwoColourRight}}) {
        // The quarter points stay well clear of the edge between the colours, where scaling blends
        // them: at 53 pixels wide they are columns 13 and 39.
        const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * bytes;
        const Rgb got = format == PixelFormat::bgra ? Rgb{p[2], p[1], p[0]} : Rgb{p[0], p[1], p[2]};
        const std::string where = "call " + std::to_string(call) + ", " + std::to_string(width) + " px wide, x " +
                                  std::to_string(x) + ", format " + std::to_string(static_cast<int>(format));
        EXPECT_NEAR(got.r, expected.r, 6) << where;
        EXPECT_NEAR(got.g, expected.g, 6) << where;
        EXPECT_NEAR(got.b, expected.b, 6) << where;
      }
    }
  }
}

}  // namespace
}  // namespace vorna
