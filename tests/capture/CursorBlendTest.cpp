/*
 * Draws a 2 x 2 premultiplied cursor onto a small grey picture and reads single pixels back. Each
 * case starts from a fresh picture and places the cursor inside, across a corner or wholly
 * outside. A padding byte after each row's pixels must keep its grey, which catches a write past
 * the end of the row.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "capture/x11/CursorBlend.hpp"

namespace vorna {
namespace {

// A 4 x 3 grey picture (B G R X) with padded rows.
struct Picture {
  static constexpr int kWidth = 4;
  static constexpr int kHeight = 3;
  // Four pixels take 16 bytes, so 4 bytes of padding end each row.
  static constexpr int kStride = 20;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kStride * kHeight, 100);

  std::array<std::uint8_t, 3> at(int x, int y) const {
    const std::uint8_t* p = bytes.data() + y * kStride + x * 4;
    return {p[0], p[1], p[2]};
  }
};

TEST(CursorBlend, DrawsPremultipliedPixelsOverThePictureAndClipsAtItsEdges) {
  // A 2 x 2 cursor: opaque blue, transparent, half-transparent white, over-bright red.
  const std::uint32_t cursor[] = {0xff0000ffU, 0x00000000U, 0x80808080U, 0x40ff0000U};
  struct Case {
    const char* name;
    int left, top;
    std::vector<std::pair<std::pair<int, int>, std::array<std::uint8_t, 3>>> expected;
  };
  // Each channel is cursor + picture x (255 - alpha) / 255. White at alpha 128 gives 128 + 49.8,
  // or 178; red at alpha 64 gives 255 + 74.9, capped at 255, and 75 in the other two channels.
  const std::vector<Case> cases = {
      {"inside",
       1,
       1,
       {{{1, 1}, {255, 0, 0}},
        {{2, 1}, {100, 100, 100}},
        {{1, 2}, {178, 178, 178}},
        {{2, 2}, {75, 75, 255}},
        {{0, 0}, {100, 100, 100}}}},
      {"over the top-left corner", -1, -1, {{{0, 0}, {75, 75, 255}}, {{1, 0}, {100, 100, 100}}}},
      {"over the bottom-right corner", 3, 2, {{{3, 2}, {255, 0, 0}}, {{2, 2}, {100, 100, 100}}}},
      {"wholly outside", 10, 10, {{{3, 2}, {100, 100, 100}}}},
  };
  for (const Case& c : cases) {
    Picture picture;
    x11::blendCursor(picture.bytes.data(), Picture::kWidth, Picture::kHeight, Picture::kStride, cursor, 2, 2, c.left,
                     c.top);
    for (const auto& [point, colour] : c.expected) {
      EXPECT_EQ(picture.at(point.first, point.second), colour)
          << c.name << " at " << point.first << "," << point.second;
    }
    // Padding bytes beyond each row are never written.
    for (int y = 0; y < Picture::kHeight; ++y) EXPECT_EQ(picture.bytes[y * Picture::kStride + 16], 100) << c.name;
  }
}

}  // namespace
}  // namespace vorna
