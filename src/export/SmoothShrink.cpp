#include "export/SmoothShrink.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/VectorClones.hpp"

namespace vorna {

namespace {

constexpr int kWhole = 1 << 14;  // the weights of one output pixel add up to this

// How the output pixels of one axis sample the source, as Qt's scale information reduces:
// from source pixel `start`, the weight `first`, then `full` for each pixel after it, and
// what is left of 1 << 14 for the last one.
struct AxisBoxes {
  std::vector<std::int32_t> start;
  std::vector<int> first;
  int full = 0;
  std::vector<int> count;  // how many source pixels each output pixel reads
  int taps = 0;            // the most source pixels any output pixel reads
  int lastRead = 0;        // the furthest source pixel read with a weight
};

AxisBoxes boxesFor(int s, int d) {
  AxisBoxes boxes;
  boxes.start.resize(static_cast<std::size_t>(d));
  boxes.first.resize(static_cast<std::size_t>(d));
  boxes.count.resize(static_cast<std::size_t>(d));
  const std::int64_t inc = (static_cast<std::int64_t>(s) << 16) / d;
  const int cp = ((d << 14) + s - 1) / s;
  boxes.full = cp;
  std::int64_t val = 0;
  for (int i = 0; i < d; ++i, val += inc) {
    boxes.start[i] = static_cast<int>(std::max<std::int64_t>(0, val >> 16));
    boxes.first[i] = static_cast<int>(((0x10000 - (val & 0xffff)) * cp) >> 16);
    int taps = 1;
    int j = kWhole - boxes.first[i];
    for (; j > cp; j -= cp) ++taps;
    ++taps;  // the last, with weight j (never 0)
    boxes.count[i] = taps;
    boxes.taps = std::max(boxes.taps, taps);
    boxes.lastRead = std::max(boxes.lastRead, boxes.start[i] + taps - 1);
  }
  return boxes;
}

// The weights of every output pixel's taps, tap by tap: `taps` rows of one weight per output
// pixel, 0 beyond a pixel's own taps.
std::vector<std::uint32_t> tapWeights(const AxisBoxes& boxes) {
  const std::size_t count = boxes.start.size();
  std::vector<std::uint32_t> weights(count * static_cast<std::size_t>(boxes.taps), 0);
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = [&](int t) -> std::uint32_t& { return weights[static_cast<std::size_t>(t) * count + i]; };
    int t = 0;
    at(t++) = static_cast<std::uint32_t>(boxes.first[i]);
    int j = kWhole - boxes.first[i];
    for (; j > boxes.full; j -= boxes.full) at(t++) = static_cast<std::uint32_t>(boxes.full);
    at(t) = static_cast<std::uint32_t>(j);
  }
  return weights;
}

// One source row reduced across: each output column's red, green and blue sums over its
// taps, divided by 16 as the vertical sums take them. `row` holds the row and, after it, the
// pixels any tap reaches (with a weight or without).
VORNA_VECTOR_CLONES
void reduceRow(const std::uint32_t* __restrict row, const std::int32_t* __restrict start,
               const std::uint32_t* __restrict weights, int width, int taps, std::uint32_t* __restrict red,
               std::uint32_t* __restrict green, std::uint32_t* __restrict blue) {
  for (int x = 0; x < width; ++x) red[x] = green[x] = blue[x] = 0;
  for (int t = 0; t < taps; ++t) {
    const std::uint32_t* w = weights + static_cast<std::ptrdiff_t>(t) * width;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[start[x] + t];
      red[x] += ((p >> 16) & 0xff) * w[x];
      green[x] += ((p >> 8) & 0xff) * w[x];
      blue[x] += (p & 0xff) * w[x];
    }
  }
  for (int x = 0; x < width; ++x) {
    red[x] >>= 4;
    green[x] >>= 4;
    blue[x] >>= 4;
  }
}

VORNA_VECTOR_CLONES
void accumulate(std::uint32_t* __restrict sum, const std::uint32_t* __restrict reduced, std::uint32_t weight,
                int count) {
  for (int x = 0; x < count; ++x) sum[x] += reduced[x] * weight;
}

}  // namespace

QImage shrinkOpaqueSmoothly(const QImage& source, QSize size) {
  if (source.format() != QImage::Format_RGB32 || size.isEmpty()) return {};
  const int sw = source.width();
  const int sh = source.height();
  const int dw = size.width();
  const int dh = size.height();
  if (!(dw * 2 < sw && dh * 2 < sh)) return {};
  const AxisBoxes xs = boxesFor(sw, dw);
  const AxisBoxes ys = boxesFor(sh, dh);
  // Area sampling may read past a row's end (into the next row, as Qt does) but never past
  // the picture's last pixel.
  const qsizetype stride = source.bytesPerLine() / 4;
  if (ys.lastRead >= sh || static_cast<qsizetype>(ys.lastRead) * stride + xs.lastRead >= stride * sh) return {};

  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  const std::vector<std::uint32_t> xWeights = tapWeights(xs);
  const std::vector<std::uint32_t> yWeights = tapWeights(ys);
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(source.constBits());
  const qsizetype pixelCount = stride * sh;
  const auto width = static_cast<std::size_t>(dw);
  // A source row with what its taps reach beyond it: the picture's next pixels (as Qt reads
  // them), zeros past its last one (reached only without a weight). Needed only near the end.
  std::vector<std::uint32_t> line(static_cast<std::size_t>(xs.lastRead + xs.taps + 1), 0);
  std::vector<std::uint32_t> reduced(3 * width);
  std::vector<std::uint32_t> sums(3 * width);
  int reducedRow = -1;
  for (int y = 0; y < dh; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int t = 0; t < ys.count[y]; ++t) {
      const int row = ys.start[y] + t;
      if (row != reducedRow) {
        // Rows far enough from the picture's end are read where they are.
        const qsizetype from = row * stride;
        const std::uint32_t* read = pixels + from;
        if (from + static_cast<qsizetype>(line.size()) > pixelCount) {
          const qsizetype available = pixelCount - from;
          std::copy(read, read + available, line.begin());
          std::fill(line.begin() + available, line.end(), 0);
          read = line.data();
        }
        reduceRow(read, xs.start.data(), xWeights.data(), dw, xs.taps, reduced.data(), reduced.data() + width,
                  reduced.data() + 2 * width);
        reducedRow = row;
      }
      accumulate(sums.data(), reduced.data(), yWeights[static_cast<std::size_t>(t) * dh + y], 3 * dw);
    }
    auto* pixel = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    for (std::size_t x = 0; x < width; ++x)
      pixel[x] = 0xff000000u | ((sums[x] >> 24) << 16) | ((sums[width + x] >> 24) << 8) | (sums[2 * width + x] >> 24);
  }
  return out;
}

}  // namespace vorna
