#include "export/ExportBlur.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// One box pass of radius `r` along a line of `count` pixels `stride` apart (4 channels
// each), edges clamped. `scratch` holds a copy of the line.
void boxLine(std::uint8_t* line, int count, std::ptrdiff_t stride, int r, std::vector<std::uint32_t>& scratch) {
  scratch.resize(static_cast<std::size_t>(count) * 4);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* p = line + i * stride;
    for (int c = 0; c < 4; ++c) scratch[i * 4 + c] = p[c];
  }
  const int width = 2 * r + 1;
  const auto at = [&](int i, int c) { return scratch[std::clamp(i, 0, count - 1) * 4 + c]; };
  std::array<std::uint32_t, 4> sum{};
  for (int c = 0; c < 4; ++c)
    for (int i = -r; i <= r; ++i) sum[c] += at(i, c);
  for (int i = 0; i < count; ++i) {
    std::uint8_t* p = line + i * stride;
    for (int c = 0; c < 4; ++c) {
      p[c] = static_cast<std::uint8_t>((sum[c] + width / 2) / width);
      sum[c] += at(i + r + 1, c);
      sum[c] -= at(i - r, c);
    }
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
  std::vector<std::uint32_t> scratch;
  for (int width : boxWidths(sigma)) {
    const int r = (width - 1) / 2;
    if (r <= 0) continue;
    for (int y = 0; y < h; ++y) boxLine(bits + y * bpl, w, 4, r, scratch);
    for (int x = 0; x < w; ++x) boxLine(bits + x * 4, h, bpl, r, scratch);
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
