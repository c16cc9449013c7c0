#include "export/ExportBlur.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

// The rounded mean of a box of `width` 8-bit values from their sum: (sum + width / 2) / width,
// as a multiplication and a shift, which the passes below can run several channels at once.
// Exact for every sum such a box can reach while the width is at most 128: with
// L = ceil(log2(width)) the rounded sum stays below 2^(8 + L), and with the shift 8 + 2L and
// the multiplier ceil(2^shift / width) the error stays below 1 / width and the product below
// 2^32.
struct BoxMean {
  static constexpr int kWidest = 128;

  explicit BoxMean(int width) : half(static_cast<std::uint32_t>(width / 2)) {
    int bits = 0;
    while ((1 << bits) < width) ++bits;
    shift = 8 + 2 * bits;
    multiplier = static_cast<std::uint32_t>(((std::uint64_t{1} << shift) + width - 1) / width);
  }
  std::uint8_t operator()(std::uint32_t sum) const {
    return static_cast<std::uint8_t>(((sum + half) * multiplier) >> shift);
  }

  std::uint32_t half;
  std::uint32_t multiplier = 0;
  int shift = 0;
};

// The same mean for wider boxes, divided.
struct DividedBoxMean {
  explicit DividedBoxMean(int width) : width(static_cast<std::uint32_t>(width)) {}
  std::uint8_t operator()(std::uint32_t sum) const { return static_cast<std::uint8_t>((sum + width / 2) / width); }

  std::uint32_t width;
};

// One box pass of radius `r` along every row, edges clamped. `line` holds a row with its
// edge pixels repeated `r` times on either side.
template <class Mean>
void boxRows(std::uint8_t* bits, int w, int h, std::ptrdiff_t bpl, int r, Mean mean, std::vector<std::uint8_t>& line) {
  const std::size_t padded = static_cast<std::size_t>(w) + 2 * r;
  line.resize(padded * 4);
  const std::uint8_t* leave = line.data();
  const std::uint8_t* enter = line.data() + static_cast<std::size_t>(2 * r + 1) * 4;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bits + y * bpl;
    for (std::size_t k = 0; k < padded; ++k) {
      const int x = std::clamp(static_cast<int>(k) - r, 0, w - 1);
      std::memcpy(&line[k * 4], row + x * 4, 4);
    }
    std::uint32_t sum[4] = {};
    for (int k = 0; k <= 2 * r; ++k)
      for (int c = 0; c < 4; ++c) sum[c] += line[k * 4 + c];
    for (int x = 0;; ++x) {
      for (int c = 0; c < 4; ++c) row[x * 4 + c] = mean(sum[c]);
      if (x + 1 == w) break;
      for (int c = 0; c < 4; ++c) sum[c] += enter[x * 4 + c] - leave[x * 4 + c];
    }
  }
}

// One box pass of radius `r` down every column, edges clamped: running sums of whole rows.
// Rows above the one being written are already blurred, so the originals still to leave the
// sums are kept in `ring` (the last r + 1 rows, and the first row for the clamped top edge);
// rows below it are still the originals.
template <class Mean>
void boxColumns(std::uint8_t* bits, int w, int h, std::ptrdiff_t bpl, int r, Mean mean, std::vector<std::uint8_t>& ring,
                std::vector<std::uint32_t>& sums) {
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  const std::size_t kept = static_cast<std::size_t>(r) + 1;
  ring.resize(rowBytes * (kept + 1));
  std::uint8_t* first = &ring[rowBytes * kept];
  std::memcpy(first, bits, rowBytes);
  const auto original = [&](int y) -> const std::uint8_t* {
    if (y <= 0) return first;
    return bits + std::min(y, h - 1) * bpl;  // not yet written
  };
  sums.assign(rowBytes, 0);
  std::uint32_t* total = sums.data();
  for (int k = -r; k <= r; ++k) {
    const std::uint8_t* row = original(k);
    for (std::size_t i = 0; i < rowBytes; ++i) total[i] += row[i];
  }
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = bits + y * bpl;
    std::memcpy(&ring[rowBytes * (static_cast<std::size_t>(y) % kept)], out, rowBytes);
    for (std::size_t i = 0; i < rowBytes; ++i) out[i] = mean(total[i]);
    if (y + 1 == h) break;
    const std::uint8_t* enter = original(y + r + 1);
    const int leaving = y - r;
    const std::uint8_t* leave = leaving <= 0 ? first : &ring[rowBytes * (static_cast<std::size_t>(leaving) % kept)];
    for (std::size_t i = 0; i < rowBytes; ++i) total[i] += enter[i] - leave[i];
  }
}

template <class Mean>
void boxPass(std::uint8_t* bits, int w, int h, std::ptrdiff_t bpl, int r, Mean mean, std::vector<std::uint8_t>& line,
             std::vector<std::uint8_t>& ring, std::vector<std::uint32_t>& sums) {
  boxRows(bits, w, h, bpl, r, mean, line);
  boxColumns(bits, w, h, bpl, r, mean, ring, sums);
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
  std::vector<std::uint8_t> ring;
  std::vector<std::uint32_t> sums;
  for (int width : boxWidths(sigma)) {
    const int r = (width - 1) / 2;
    if (r <= 0) continue;
    if (width <= BoxMean::kWidest) {
      boxPass(bits, w, h, bpl, r, BoxMean(width), line, ring, sums);
    } else {
      boxPass(bits, w, h, bpl, r, DividedBoxMean(width), line, ring, sums);
    }
  }
}

QImage blurredForOutput(const QImage& source, QSize outputSize, double sigma) {
  if (source.isNull() || outputSize.isEmpty()) return {};
  const double scale = std::max(1.0, sigma / kLargestDirectSigma);
  const QSize reduced(std::max(1, static_cast<int>(std::ceil(outputSize.width() / scale))),
                      std::max(1, static_cast<int>(std::ceil(outputSize.height() / scale))));
  QImage small = source.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  gaussianBlurInPlace(small, sigma / scale);
  return small;
}

}  // namespace vorna
