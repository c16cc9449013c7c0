#include "export/ExportBlur.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "export/SmoothShrink.hpp"
#include "media/VectorClones.hpp"

namespace vorna {

namespace {

constexpr double kLargestDirectSigma = 2.5;

// Widths of three box filters whose succession approximates a Gaussian of `sigma`.
std::array<int, 3> boxWidths(double sigma) {
  constexpr int n = 3;
  const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  lower = std::max(lower, 1);
  const int upper = lower + 2;
  const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
  const int lowerCount = std::clamp(static_cast<int>(std::lround(m)), 0, n);
  std::array<int, 3> widths{};
  for (int i = 0; i < n; ++i) widths[i] = i < lowerCount ? lower : upper;
  return widths;
}

// The rounded mean of a box of `width` 8-bit values from its sum: (sum + width / 2) / width,
// by a table, or on a machine with AVX2 by a multiplication and a shift that the compiler
// vectorises (slower than the table without AVX2). The product is exact for boxes narrower
// than 128: the sum plus a half stays below 256 * width, so the multiplier's excess over
// 2^22 / width adds less than width / 2^14 < 1 / width to the quotient.
class BoxMeans {
 public:
  explicit BoxMeans(int width)
      : half_(static_cast<std::uint32_t>(width / 2)),
        multiplier_(((1U << kShift) + static_cast<std::uint32_t>(width) - 1) / static_cast<std::uint32_t>(width)),
        byProduct_(width < 128 && VORNA_HAS_VECTOR_CLONES && processorHasAvx2()) {
    if (byProduct_) return;
    table_.resize(static_cast<std::size_t>(255) * width + 1);
    for (std::size_t sum = 0; sum < table_.size(); ++sum)
      table_[sum] = static_cast<std::uint8_t>((sum + half_) / static_cast<std::uint32_t>(width));
  }

  // out[i] = the mean of sums[i], for `count` sums.
  void operator()(const std::uint32_t* sums, std::uint8_t* out, std::size_t count) const {
    if (byProduct_) {
      meansByProduct(sums, out, count, half_, multiplier_);
    } else {
      for (std::size_t i = 0; i < count; ++i) out[i] = table_[sums[i]];
    }
  }

 private:
  static constexpr int kShift = 22;

  VORNA_VECTOR_CLONES
  static void meansByProduct(const std::uint32_t* __restrict sums, std::uint8_t* __restrict out, std::size_t count,
                             std::uint32_t half, std::uint32_t multiplier) {
    for (std::size_t i = 0; i < count; ++i)
      out[i] = static_cast<std::uint8_t>(((sums[i] + half) * multiplier) >> kShift);
  }

  std::uint32_t half_;
  std::uint32_t multiplier_;
  bool byProduct_;
  std::vector<std::uint8_t> table_;
};

// One box pass of radius `r` along every row, edges clamped. `line` holds a row with its
// edge pixels repeated `r` times on either side; `sums` the row's box sums, taken one pixel
// after the other, before their means are.
void boxRows(std::uint8_t* bits, int w, int h, std::ptrdiff_t bpl, int r, const BoxMeans& means,
             std::vector<std::uint8_t>& line, std::vector<std::uint32_t>& sums) {
  const std::size_t padded = static_cast<std::size_t>(w) + 2 * r;
  line.resize(padded * 4);
  sums.resize(static_cast<std::size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bits + y * bpl;
    for (int k = 0; k < r; ++k) {
      std::memcpy(&line[static_cast<std::size_t>(k) * 4], row, 4);
      std::memcpy(&line[(static_cast<std::size_t>(r) + w + k) * 4], row + static_cast<std::ptrdiff_t>(w - 1) * 4, 4);
    }
    std::memcpy(&line[static_cast<std::size_t>(r) * 4], row, static_cast<std::size_t>(w) * 4);
    std::uint32_t sum[4] = {};
    for (int k = 0; k <= 2 * r; ++k)
      for (int c = 0; c < 4; ++c) sum[c] += line[k * 4 + c];
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) sums[x * 4 + c] = sum[c];
      if (x + 1 == w) break;
      const std::uint8_t* enter = &line[static_cast<std::size_t>(x + 2 * r + 1) * 4];
      const std::uint8_t* leave = &line[static_cast<std::size_t>(x) * 4];
      for (int c = 0; c < 4; ++c) sum[c] += enter[c] - leave[c];
    }
    means(sums.data(), row, sums.size());
  }
}

// One box pass of radius `r` down every column, edges clamped: running sums of whole rows,
// read from `copy`, a copy of the image taken before the pass.
void boxColumns(std::uint8_t* bits, int w, int h, std::ptrdiff_t bpl, int r, const BoxMeans& means,
                std::vector<std::uint8_t>& copy, std::vector<std::uint32_t>& sums) {
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  copy.resize(rowBytes * h);
  for (int y = 0; y < h; ++y) std::memcpy(&copy[y * rowBytes], bits + y * bpl, rowBytes);
  const auto source = [&](int y) { return &copy[static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * rowBytes]; };
  sums.assign(rowBytes, 0);
  for (int k = -r; k <= r; ++k) {
    const std::uint8_t* row = source(k);
    for (std::size_t i = 0; i < rowBytes; ++i) sums[i] += row[i];
  }
  for (int y = 0; y < h; ++y) {
    means(sums.data(), bits + y * bpl, rowBytes);
    if (y + 1 == h) break;
    const std::uint8_t* enter = source(y + r + 1);
    const std::uint8_t* leave = source(y - r);
    for (std::size_t i = 0; i < rowBytes; ++i) sums[i] += enter[i] - leave[i];
  }
}

}  // namespace

void gaussianBlurInPlace(QImage& image, double sigma) {
  if (image.isNull() || !(sigma > 0)) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width();
  const int h = image.height();
  const std::ptrdiff_t bpl = image.bytesPerLine();
  std::uint8_t* bits = image.bits();
  std::vector<std::uint8_t> line;
  std::vector<std::uint8_t> copy;
  std::vector<std::uint32_t> sums;
  for (int width : boxWidths(sigma)) {
    const int r = (width - 1) / 2;
    if (r <= 0) continue;
    const BoxMeans means(width);
    boxRows(bits, w, h, bpl, r, means, line, sums);
    boxColumns(bits, w, h, bpl, r, means, copy, sums);
  }
}

QImage blurredForOutput(const QImage& source, QSize outputSize, double sigma) {
  if (source.isNull() || outputSize.isEmpty()) return {};
  const double scale = std::max(1.0, sigma / kLargestDirectSigma);
  const QSize reduced(std::max(1, static_cast<int>(std::ceil(outputSize.width() / scale))),
                      std::max(1, static_cast<int>(std::ceil(outputSize.height() / scale))));
  // Reduced on this thread where we repeat QImage's bytes, else by QImage.
  QImage small = shrinkOpaqueSmoothly(source, reduced);
  if (small.isNull())
    small = source.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  gaussianBlurInPlace(small, sigma / scale);
  return small;
}

}  // namespace vorna
