#include "export/BackdropPass.hpp"

#include <QRgba64>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "media/VectorClones.hpp"

namespace vorna {

namespace {

constexpr int kFixedScale = 1 << 16;
constexpr int kHalfPoint = 1 << 15;
constexpr int kSpanChunk = 2048;  // the raster engine fetches a span in pieces of this length

// x * a / 255 on each byte of a premultiplied pixel, rounded as the raster engine does.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t t = (x & 0xff00ff) * a;
  t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
  t &= 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = x + ((x >> 8) & 0xff00ff) + 0x800080;
  x &= 0xff00ff00;
  return x | t;
}

// Where each pixel of a row of the area reads the blurred copy: its two columns and the
// weight of the second, in 1/256.
struct ColumnSamples {
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> second;
  std::vector<std::uint32_t> weight;
};

// The blurred copy's two rows that the canvas row at 16.16 `fy` reads, and the weight of the
// lower one in 1/256.
struct RowPair {
  const std::uint32_t* top;
  const std::uint32_t* bottom;
  std::uint32_t weight;
};

RowPair rowsAt(const QImage& blurred, int fy) {
  const int height = blurred.height();
  int y1 = fy >> 16;
  int y2 = 0;
  if (y1 < 0) {
    y1 = y2 = 0;
  } else if (y1 >= height - 1) {
    y1 = y2 = height - 1;
  } else {
    y2 = y1 + 1;
  }
  return {reinterpret_cast<const std::uint32_t*>(blurred.constScanLine(y1)),
          reinterpret_cast<const std::uint32_t*>(blurred.constScanLine(y2)),
          static_cast<std::uint32_t>(fy & 0xffff) >> 8};
}

// Columns `count` of the two rows interpolated, each pixel split into its red-blue and
// alpha-green pairs as the raster engine keeps them.
VORNA_VECTOR_CLONES
void interpolateRows(const std::uint32_t* __restrict top, const std::uint32_t* __restrict bottom, std::uint32_t disty,
                     std::uint32_t* __restrict rb, std::uint32_t* __restrict ag, int count) {
  const std::uint32_t idisty = 256 - disty;
  for (int x = 0; x < count; ++x) {
    const std::uint32_t t = top[x];
    const std::uint32_t b = bottom[x];
    rb[x] = (((t & 0xff00ff) * idisty + (b & 0xff00ff) * disty) >> 8) & 0xff00ff;
    ag[x] = ((((t >> 8) & 0xff00ff) * idisty + ((b >> 8) & 0xff00ff) * disty) >> 8) & 0xff00ff;
  }
}

// One canvas row: the enlarged copy at `constAlpha` over the canvas, then the darkening
// `color` (premultiplied) at its own alpha.
VORNA_VECTOR_CLONES
void blendRow(std::uint32_t* __restrict row, const std::uint32_t* __restrict rb, const std::uint32_t* __restrict ag,
              const std::int32_t* __restrict first, const std::int32_t* __restrict second,
              const std::uint32_t* __restrict weight, int length, std::uint32_t constAlpha, std::uint32_t color) {
  const std::uint32_t keep = 255 - (color >> 24);
  for (int i = 0; i < length; ++i) {
    const std::uint32_t w = weight[i];
    const std::uint32_t iw = 256 - w;
    const std::uint32_t srb = (rb[first[i]] * iw + rb[second[i]] * w) & 0xff00ff00;
    const std::uint32_t sag = (ag[first[i]] * iw + ag[second[i]] * w) & 0xff00ff00;
    const std::uint32_t source = byteMul((srb >> 8) | sag, constAlpha);
    const std::uint32_t over = source + byteMul(row[i], 255 - (source >> 24));
    row[i] = color + byteMul(over, keep);
  }
}

// The same where every pixel of the blurred copy is opaque: its pixel at `constAlpha` has
// that alpha, so each byte is worked alone, in 16-bit lanes. `lo` and `hi` hold each pixel's
// two vertically interpolated samples, `weight` and `color` each byte's weight and
// darkening byte.
VORNA_VECTOR_CLONES
void blendOpaqueRow(std::uint8_t* __restrict row, const std::uint8_t* __restrict lo, const std::uint8_t* __restrict hi,
                    const std::uint16_t* __restrict weight, const std::uint8_t* __restrict color, int bytes,
                    std::uint16_t constAlpha, std::uint16_t keep) {
  const auto mul = [](std::uint16_t x, std::uint16_t a) {
    const auto t = static_cast<std::uint16_t>(x * a);
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(t + (t >> 8) + 0x80) >> 8);
  };
  const auto under = static_cast<std::uint16_t>(255 - constAlpha);
  for (int j = 0; j < bytes; ++j) {
    const std::uint16_t w = weight[j];
    const auto sample = static_cast<std::uint16_t>(
        static_cast<std::uint16_t>(lo[j] * static_cast<std::uint16_t>(256 - w) + hi[j] * w) >> 8);
    const auto over = static_cast<std::uint16_t>(mul(sample, constAlpha) + mul(row[j], under));
    row[j] = static_cast<std::uint8_t>(color[j] + mul(over, keep));
  }
}

// Each pixel's two samples of the row, by its columns.
VORNA_VECTOR_CLONES
void pickSamples(const std::uint32_t* __restrict samples, const std::int32_t* __restrict first,
                 const std::int32_t* __restrict second, std::uint32_t* __restrict lo, std::uint32_t* __restrict hi,
                 int length) {
  for (int i = 0; i < length; ++i) {
    lo[i] = samples[first[i]];
    hi[i] = samples[second[i]];
  }
}

}  // namespace

bool paintBackdropPass(QImage& canvas, const QRect& area, const QTransform& world, const BackdropLayers& layers) {
  const QImage& blurred = layers.blurred;
  if (area.isEmpty()) return true;
  if (canvas.format() != QImage::Format_ARGB32_Premultiplied ||
      blurred.format() != QImage::Format_ARGB32_Premultiplied || blurred.isNull())
    return false;
  if (!canvas.rect().contains(area)) return false;
  if (world.type() > QTransform::TxTranslate || world.dx() != std::round(world.dx()) ||
      world.dy() != std::round(world.dy()))
    return false;
  const QRectF& r = layers.fillRect;
  const QRectF sr(0, 0, blurred.width(), blurred.height());
  if (!(r.width() >= sr.width() && r.height() >= sr.height())) return false;  // an enlargement only
  const QRectF device = world.mapRect(r);
  if (!(device.left() <= area.left() && device.top() <= area.top() && device.right() >= area.right() + 1 &&
        device.bottom() >= area.bottom() + 1))
    return false;

  // The painter's opacity as the engine keeps it (1/256), then as the span's constant alpha.
  const int intOpacity = static_cast<int>(layers.opacity * 256);
  if (intOpacity <= 0 || intOpacity >= 256) return false;
  const std::uint32_t constAlpha = static_cast<std::uint32_t>(255 * intOpacity) >> 8;
  const QRgba64 darkening = qPremultiply(layers.darkening.rgba64());
  const std::uint32_t color = darkening.toArgb32();

  // The texture's inverse transform, built the way the engine builds it.
  QTransform copy = world;
  copy.translate(r.x(), r.y());
  copy.scale(r.width() / sr.width(), r.height() / sr.height());
  copy.translate(-sr.x(), -sr.y());
  QTransform delta;
  delta.translate(1.0 / 65536, 1.0 / 65536);
  const QTransform inverse = (delta * copy).inverted();
  const qreal m11 = inverse.m11();
  const qreal m12 = inverse.m12();
  const qreal m21 = inverse.m21();
  const qreal m22 = inverse.m22();
  const qreal dx = inverse.dx();
  const qreal dy = inverse.dy();
  const qreal f1 = m11 * m11 + m21 * m21;
  const qreal f2 = m12 * m12 + m22 * m22;
  if (!inverse.isAffine() || m12 != 0 || m21 != 0 || !(f1 < 1e4 && f2 < 1e4 && f1 > 1.0 / 65536 && f2 > 1.0 / 65536) ||
      !(std::abs(dx) < 1e4 && std::abs(dy) < 1e4))
    return false;
  const int fdx = static_cast<int>(m11 * kFixedScale);
  if (fdx <= 0 || fdx > kFixedScale) return false;
  // Every position must stay within 32 bits, as the engine's fast path requires.
  const auto fits = [](qreal v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
  };
  const qreal far = (m11 * (area.right() + 1.5) + dx) * kFixedScale + std::trunc(m11 * kFixedScale) * kSpanChunk;
  const qreal near = (m11 * (area.left() + 0.5) + dx) * kFixedScale;
  const qreal low = (m22 * (area.top() + 0.5) + dy) * kFixedScale;
  const qreal high = (m22 * (area.bottom() + 1.5) + dy) * kFixedScale;
  if (!fits(far) || !fits(near) || !fits(low) || !fits(high)) return false;

  // Where each pixel of a row reads: the engine takes the position anew at every piece of a
  // span and steps by a whole 16.16 increment from there.
  const int length = area.width();
  const int lastColumn = blurred.width() - 1;
  ColumnSamples columns;
  columns.first.resize(static_cast<std::size_t>(length));
  columns.second.resize(static_cast<std::size_t>(length));
  columns.weight.resize(static_cast<std::size_t>(length));
  const qreal cyAny = area.top() + qreal(0.5);  // m21 is 0: the row does not move the columns
  for (int start = 0; start < length; start += kSpanChunk) {
    const qreal cx = area.left() + start + qreal(0.5);
    int fx = static_cast<int>((m21 * cyAny + m11 * cx + dx) * kFixedScale);
    fx -= kHalfPoint;
    const int end = std::min(length, start + kSpanChunk);
    for (int i = start; i < end; ++i, fx += fdx) {
      const int x = fx >> 16;
      columns.first[i] = std::clamp(x, 0, lastColumn);
      columns.second[i] = std::clamp(x + 1, 0, lastColumn);
      columns.weight[i] = static_cast<std::uint32_t>(fx & 0xffff) >> 8;
    }
  }

  // Only the columns the area reads are interpolated; the samples are indexed from the first.
  const int firstColumn = *std::min_element(columns.first.begin(), columns.first.end());
  const int columnCount = *std::max_element(columns.second.begin(), columns.second.end()) - firstColumn + 1;
  for (int i = 0; i < length; ++i) {
    columns.first[i] -= firstColumn;
    columns.second[i] -= firstColumn;
  }
  std::vector<std::uint32_t> rb(static_cast<std::size_t>(columnCount));
  std::vector<std::uint32_t> ag(static_cast<std::size_t>(columnCount));
  // For opaque copies: each byte's weight and darkening byte, and each pixel's two samples.
  std::vector<std::uint16_t> byteWeights;
  std::vector<std::uint8_t> colorBytes;
  std::vector<std::uint32_t> lo;
  std::vector<std::uint32_t> hi;
  const std::uint32_t keep = 255 - (color >> 24);
  if (layers.opaque) {
    byteWeights.resize(static_cast<std::size_t>(4 * length));
    colorBytes.resize(static_cast<std::size_t>(4 * length));
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < 4; ++c) {
        byteWeights[4 * i + c] = static_cast<std::uint16_t>(columns.weight[i]);
        colorBytes[4 * i + c] = static_cast<std::uint8_t>(color >> (8 * c));
      }
    lo.resize(static_cast<std::size_t>(length));
    hi.resize(static_cast<std::size_t>(length));
  }
  const qreal cx = area.left() + qreal(0.5);
  // The pixels a painter is painting: bits() could detach the image from them.
  auto* bits = const_cast<std::uint8_t*>(canvas.constBits());
  const qsizetype stride = canvas.bytesPerLine();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const qreal cy = y + qreal(0.5);
    int fy = static_cast<int>((m22 * cy + m12 * cx + dy) * kFixedScale);
    fy -= kHalfPoint;
    const RowPair pair = rowsAt(blurred, fy);
    interpolateRows(pair.top + firstColumn, pair.bottom + firstColumn, pair.weight, rb.data(), ag.data(), columnCount);
    auto* row = reinterpret_cast<std::uint32_t*>(bits + y * stride) + area.left();
    if (layers.opaque) {
      for (int c = 0; c < columnCount; ++c) rb[c] = (rb[c] | (ag[c] << 8));
      pickSamples(rb.data(), columns.first.data(), columns.second.data(), lo.data(), hi.data(), length);
      blendOpaqueRow(reinterpret_cast<std::uint8_t*>(row), reinterpret_cast<const std::uint8_t*>(lo.data()),
                     reinterpret_cast<const std::uint8_t*>(hi.data()), byteWeights.data(), colorBytes.data(),
                     4 * length, static_cast<std::uint16_t>(constAlpha), static_cast<std::uint16_t>(keep));
    } else {
      blendRow(row, rb.data(), ag.data(), columns.first.data(), columns.second.data(), columns.weight.data(), length,
               constAlpha, color);
    }
  }
  return true;
}

}  // namespace vorna
