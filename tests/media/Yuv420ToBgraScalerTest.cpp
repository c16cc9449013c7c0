/*
 * Checks a scaler that resizes 4:2:0 pictures and converts them to BGRA in one call, from three
 * sides. Its vector kernels must give the same bytes as its plain loops, its output must stay
 * within one level of a floating-point reference written out here, and what it declines must leave
 * the output untouched. Synthetic pictures go through one helper, which also checks the row
 * padding and returns tightly packed pixels for comparison. Since the reference test runs just one
 * set of kernels, it is the byte comparison that extends its result to the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "media/Yuv420ToBgraScaler.hpp"

namespace vorna {
namespace {

using Siting = Yuv420ToBgraScaler::ChromaSiting;

// A 4:2:0 picture whose rows are a little wider than its pixels, as a decoder's are.
struct Picture {
  int width;
  int height;
  std::vector<std::uint8_t> planes[3];
  int strides[3];

  Picture(int w, int h) : width(w), height(h) {
    // Chroma sizes round up, so an odd last column or row still has its sample: 641 x 363 pixels
    // have 321 x 182 chroma samples.
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    strides[0] = w + 24;
    strides[1] = strides[2] = cw + 24;
    planes[0].assign(static_cast<std::size_t>(strides[0]) * h, 0);
    planes[1].assign(static_cast<std::size_t>(strides[1]) * ch, 0);
    planes[2].assign(static_cast<std::size_t>(strides[2]) * ch, 0);
  }
  int chromaWidth() const { return (width + 1) / 2; }
  int chromaHeight() const { return (height + 1) / 2; }
  std::uint8_t& at(int plane, int x, int y) { return planes[plane][static_cast<std::size_t>(y) * strides[plane] + x]; }
  std::uint8_t at(int plane, int x, int y) const {
    return planes[plane][static_cast<std::size_t>(y) * strides[plane] + x];
  }
  Yuv420ToBgraScaler::Planes view() const {
    Yuv420ToBgraScaler::Planes view;
    for (int p = 0; p < 3; ++p) {
      view.data[p] = planes[p].data();
      view.stride[p] = strides[p];
    }
    view.width = width;
    view.height = height;
    return view;
  }
};

// Every sample different from its neighbours: what shows a tap read from the wrong place.
Picture noise(int width, int height) {
  Picture picture(width, height);
  // The fixed start gives the same picture on each run, so a reported byte position can be
  // reproduced.
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525 + 1013904223;
    // The top byte is taken because the low bits of such a generator repeat after a few steps.
    return static_cast<std::uint8_t>(state >> 24);
  };
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < (p == 0 ? height : picture.chromaHeight()); ++y)
      for (int x = 0; x < (p == 0 ? width : picture.chromaWidth()); ++x) picture.at(p, x, y) = next();
  return picture;
}

// Gradients and a hard edge, within the video range.
Picture shapes(int width, int height) {
  Picture picture(width, height);
  // The left third is a gradient from 16 to 235 that wraps round, the rest a flat 200; at 480
  // pixels wide the edge falls at column 160. The chroma gradients below run from 16 to 240.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at(0, x, y) = static_cast<std::uint8_t>(x < width / 3 ? 16 + (x * 7 + y * 3) % 220 : 200);
  for (int y = 0; y < picture.chromaHeight(); ++y) {
    for (int x = 0; x < picture.chromaWidth(); ++x) {
      picture.at(1, x, y) = static_cast<std::uint8_t>(16 + (x * 5) % 225);
      picture.at(2, x, y) = static_cast<std::uint8_t>(240 - (y * 3 + x) % 225);
    }
  }
  return picture;
}

std::vector<std::uint8_t> scaled(Yuv420ToBgraScaler& scaler, const Picture& picture,
                                 const Yuv420ToBgraScaler::Colours& colours, Siting siting, int width, int height,
                                 bool* done = nullptr) {
  // Twelve bytes beyond the pixels of each row, filled with 7 like the whole buffer, so that a
  // kernel writing past the row's end shows up. At 29 pixels wide a row has 116 bytes of pixels in
  // a stride of 128.
  const int stride = 4 * width + 12;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * height, 7);
  const bool scaledIt = scaler.scale(picture.view(), colours, siting, out.data(), stride, width, height);
  if (done != nullptr) *done = scaledIt;
  // The pixels alone, without the rows' padding (which must stay untouched).
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = out.data() + static_cast<std::ptrdiff_t>(y) * stride;
    pixels.insert(pixels.end(), row, row + 4 * width);
    for (int i = 4 * width; i < stride; ++i) EXPECT_EQ(row[i], 7) << "row " << y << " padding byte " << i;
  }
  return pixels;
}

// The filter written out plainly, in floating point: output i of an axis centred at source
// position (i + 0.5) * step + offset, a tent `max(step, 1)` wide on either side, the edges
// repeated.
double filtered(int outputIndex, double step, double offset, int inputs, const auto& sample) {
  // Reducing 480 to 270 gives a step and radius of 1.78. With offset -0.5, output 0 is centred at
  // 0.39 and takes inputs -1 to 2 with weights 0.219, 0.781, 0.656 and 0.094, input -1 being read
  // as input 0. At equal sizes the centre falls on an input, which alone has a weight, so samples
  // pass unchanged.
  const double centre = (outputIndex + 0.5) * step + offset;
  const double radius = std::max(1.0, step);
  double sum = 0;
  double weights = 0;
  // Starting one above the floor and stopping short of the far end leaves out inputs whose weight
  // would be zero or less.
  for (int j = static_cast<int>(std::floor(centre - radius)) + 1; j < centre + radius; ++j) {
    const double w = 1 - std::abs(j - centre) / radius;
    sum += w * sample(std::clamp(j, 0, inputs - 1));
    weights += w;
  }
  // The weights do not add up to 1 by themselves (1.75 in the example above), so the sum is
  // divided by them to keep a flat area at its level.
  return sum / weights;
}

struct Geometry {
  const char* what;
  int sourceWidth;
  int sourceHeight;
  int width;
  int height;
  Siting siting;
};

// The export's reductions and enlargements (a 1080p screen fitted to a 1080 wide slot, a 720p
// camera covering one, a 4K screen fitted, a camera enlarged) on quarter-size pictures: each
// width of filter the kernels have, and rows that end within a group of eight pixels.
const Geometry kGeometries[] = {
    {"a screen fitted to a slot", 480, 270, 270, 152, Siting::left},
    {"a camera covering a slot", 320, 180, 270, 152, Siting::left},
    {"a 4K screen fitted to a slot", 960, 540, 270, 152, Siting::left},
    {"a camera enlarged", 320, 180, 427, 240, Siting::left},
    {"odd sizes both ways, centred chroma", 641, 363, 333, 187, Siting::centre},
    {"a narrow source, odd output", 40, 30, 29, 61, Siting::left},
    {"the same size", 96, 54, 96, 54, Siting::centre},
};

TEST(Yuv420ToBgraScaler, VectorKernelsGiveThePlainLoopsBytes) {
  Yuv420ToBgraScaler vector;
  // Without vector kernels both scalers would run the plain loops and the comparison would prove
  // nothing.
  if (!vector.vectorKernels()) GTEST_SKIP() << "no AVX2 here";
  Yuv420ToBgraScaler plain(false);
  std::vector<Geometry> geometries(std::begin(kGeometries), std::end(kGeometries));
  // Added for the byte comparison alone; the floating-point test, which filters each output sample
  // on its own, goes without this size.
  geometries.push_back({"a 1080p screen fitted to a 1080 wide slot", 1920, 1080, 1080, 608, Siting::left});
  for (const Geometry& g : geometries) {
    const Picture picture = noise(g.sourceWidth, g.sourceHeight);
    for (const bool fullRange : {false, true}) {
      const Yuv420ToBgraScaler::Colours colours{0.2126, 0.0722, fullRange};
      bool vectorDone = false;
      bool plainDone = false;
      const auto a = scaled(vector, picture, colours, g.siting, g.width, g.height, &vectorDone);
      const auto b = scaled(plain, picture, colours, g.siting, g.width, g.height, &plainDone);
      // A declined picture leaves the buffer at its fill value on both sides, which would compare
      // equal, so both must first report that they scaled it.
      ASSERT_TRUE(vectorDone && plainDone) << g.what;
      ASSERT_EQ(a.size(), b.size());
      const auto differs = std::mismatch(a.begin(), a.end(), b.begin());
      EXPECT_TRUE(differs.first == a.end()) << g.what << ": first difference at byte " << (differs.first - a.begin());
    }
  }
}

// Against the filter and the colour matrix computed in floating point: the fixed point's
// roundings stay within one level, on average far below.
TEST(Yuv420ToBgraScaler, MatchesTheFilterAndMatrixComputedExactly) {
  struct Matrix {
    const char* what;
    Yuv420ToBgraScaler::Colours colours;
  };
  const Matrix matrices[] = {{"BT.709, video range", {0.2126, 0.0722, false}},
                             {"BT.601, full range", {0.299, 0.114, true}}};
  // The vector kernels where the processor has them (the plain loops give the same bytes, above).
  Yuv420ToBgraScaler scaler;
  for (const Geometry& g : kGeometries) {
    const Picture picture = shapes(g.sourceWidth, g.sourceHeight);
    for (const Matrix& m : matrices) {
      const auto pixels = scaled(scaler, picture, m.colours, g.siting, g.width, g.height);
      const double stepX = static_cast<double>(g.sourceWidth) / g.width;
      const double stepY = static_cast<double>(g.sourceHeight) / g.height;
      // In source pixels, chroma sample c lies at 2c when sited left and at 2c + 0.5 when centred.
      // Halving the luma position (x + 0.5) * stepX - 0.5 therefore gives an offset of -0.25 for
      // the first, and taking off another 0.25 gives -0.5 for the second. Vertically chroma is
      // centred in both cases.
      const double chromaOffsetX = g.siting == Siting::left ? -0.25 : -0.5;
      int most = 0;
      double total = 0;
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
          // The filter is separable: the outer call weights rows, and each row's value is itself
          // the horizontal filter over that row's columns.
          const auto plane = [&](int p, double sx, double ox, double sy, int w, int h) {
            return filtered(y, sy, -0.5, h, [&](int row) {
              return filtered(x, sx, ox, w,
                              [&](int column) { return static_cast<double>(picture.at(p, column, row)); });
            });
          };
          const double luma = plane(0, stepX, -0.5, stepY, g.sourceWidth, g.sourceHeight);
          // The chroma step is half the luma step, not the ratio of chroma width to output width.
          // For 641 pixels the two differ, as 321 chroma samples reach half a sample further than
          // the picture.
          const double cb =
              plane(1, stepX / 2, chromaOffsetX, stepY / 2, picture.chromaWidth(), picture.chromaHeight()) - 128;
          const double cr =
              plane(2, stepX / 2, chromaOffsetX, stepY / 2, picture.chromaWidth(), picture.chromaHeight()) - 128;
          const Yuv420ToBgraScaler::Colours& c = m.colours;
          // Video range puts luma on 16 to 235 and chroma on a span of 224, both stretched here to
          // 255: luma 235 becomes 219 * 255 / 219 = 255.
          const double l = c.fullRange ? luma : (luma - 16) * 255 / 219;
          const double s = c.fullRange ? 1 : 255.0 / 224;
          // The three luma weights add up to 1, so green's follows from the other two; for BT.709
          // it is 1 - 0.2126 - 0.0722 = 0.7152.
          const double kg = 1 - c.kr - c.kb;
          const double rgb[3] = {l + 2 * (1 - c.kr) * s * cr,
                                 l - 2 * (1 - c.kb) * c.kb / kg * s * cb - 2 * (1 - c.kr) * c.kr / kg * s * cr,
                                 l + 2 * (1 - c.kb) * s * cb};
          const std::uint8_t* got = pixels.data() + 4 * (static_cast<std::size_t>(y) * g.width + x);
          for (int i = 0; i < 3; ++i) {
            // The gradients combine luma and chroma into colours outside RGB, so the reference is
            // clamped as bytes must be.
            const int expected = static_cast<int>(std::clamp(std::lround(rgb[i]), 0L, 255L));
            // The reference is in the order red, green, blue and the output in blue, green, red,
            // hence the index 2 - i.
            const int difference = std::abs(got[2 - i] - expected);
            most = std::max(most, difference);
            total += difference;
          }
          ASSERT_EQ(got[3], 255);
        }
      }
      const std::string where = std::string(g.what) + ", " + m.what;
      EXPECT_LE(most, 1) << where;
      // The average catches a bias the first limit lets through: always rounding down would stay
      // within one level, yet be off on about half the samples.
      EXPECT_LT(total / (3.0 * g.width * g.height), 0.2) << where;
    }
  }
}

// What the scaler declines writes nothing; the caller's general scaler takes it.
TEST(Yuv420ToBgraScaler, DeclinesReductionsBeyondItsKernels) {
  // The first two reduce by 10 across and by 20 down, each with the other axis unchanged, so each
  // axis has to be refused on its own.
  const struct {
    const char* what;
    int sourceWidth;
    int sourceHeight;
    int width;
    int height;
  } cases[] = {
      {"a tenth across", 1920, 1080, 192, 1080},
      {"a twentieth down", 1920, 1080, 1920, 54},
      {"a source narrower than 32 pixels", 30, 20, 30, 20},
      {"no output", 1920, 1080, 0, 10},
  };
  // Both kinds of kernel must decline the same cases, or the choice of scaler would depend on the
  // processor.
  for (const bool vectorKernels : {true, false}) {
    Yuv420ToBgraScaler scaler(vectorKernels);
    for (const auto& c : cases) {
      const Picture picture = noise(c.sourceWidth, c.sourceHeight);
      // At least one pixel a row, so that the case of width 0 still has 40 bytes to check for
      // stray writes.
      std::vector<std::uint8_t> out(static_cast<std::size_t>(4) * std::max(1, c.width) * c.height, 7);
      EXPECT_FALSE(scaler.scale(picture.view(), {}, Siting::left, out.data(), 4 * c.width, c.width, c.height))
          << c.what;
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 7; })) << c.what;
    }
  }
}

}  // namespace
}  // namespace vorna
