#include "media/BgraToYuv420Converter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "media/MediaError.hpp"
#include "media/VectorClones.hpp"

namespace vorna {

namespace {

// Below this, libswscale's chroma filter no longer spans four rows.
constexpr int kFewestRows = 8;
constexpr int kShift = 15;  // fractional bits of the coefficients
// Luma: 16, plus a half of the last bit of the 14-bit value libswscale rounds to first, plus
// a half of the last bit of its output (two roundings in one: (a >> 9 + 32) >> 6 is
// (a + 2^14) >> 15). Chroma of two pixels at 14 bits: 128, plus a half of the last bit of
// the pair's sum.
constexpr std::int32_t kLumaOffset = (16 << kShift) + (1 << (kShift - 7)) + (1 << (kShift - 1));
constexpr std::int32_t kChromaOffset = (256 << kShift) + (1 << (kShift - 6));

std::int32_t fixed(double value) { return static_cast<std::int32_t>(std::lround(value * (1 << kShift))); }

BgraToYuv420Converter::Coefficients coefficientsFor(ColorMatrix matrix) {
  const double kr = matrix == ColorMatrix::bt709 ? 0.2126 : 0.299;
  const double kb = matrix == ColorMatrix::bt709 ? 0.0722 : 0.114;
  const double kg = 1 - kr - kb;
  const double luma = 219.0 / 255;
  const double chroma = 224.0 / 255;
  const double cb = chroma / (2 * (1 - kb));
  const double cr = chroma / (2 * (1 - kr));
  return {fixed(kr * luma),  fixed(kg * luma),  fixed(kb * luma), fixed(-kr * cb), fixed(-kg * cb),
          fixed(chroma / 2), fixed(chroma / 2), fixed(-kg * cr),  fixed(-kb * cr)};
}

// Pixels [from, to) of a row.
void lumaPixels(const std::uint8_t* __restrict bgra, std::uint8_t* __restrict out, int from, int to,
                const BgraToYuv420Converter::Coefficients& k) {
  for (int x = from; x < to; ++x) {
    const std::int32_t b = bgra[4 * x];
    const std::int32_t g = bgra[4 * x + 1];
    const std::int32_t r = bgra[4 * x + 2];
    out[x] = static_cast<std::uint8_t>(std::min((k.ry * r + k.gy * g + k.by * b + kLumaOffset) >> kShift, 255));
  }
}

// Chroma at 14 bits of pairs [from, to) of a row.
void chromaPairs(const std::uint8_t* __restrict bgra, std::int16_t* __restrict u, std::int16_t* __restrict v, int from,
                 int to, const BgraToYuv420Converter::Coefficients& k) {
  for (int i = from; i < to; ++i) {
    const std::int32_t b = bgra[8 * i] + bgra[8 * i + 4];
    const std::int32_t g = bgra[8 * i + 1] + bgra[8 * i + 5];
    const std::int32_t r = bgra[8 * i + 2] + bgra[8 * i + 6];
    u[i] = static_cast<std::int16_t>((k.ru * r + k.gu * g + k.bu * b + kChromaOffset) >> (kShift - 5));
    v[i] = static_cast<std::int16_t>((k.rv * r + k.gv * g + k.bv * b + kChromaOffset) >> (kShift - 5));
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VORNA_HAS_AVX2_PATH 1

// The weights of one pixel's B, G, R and A channels as four 16-bit lanes (A weighs nothing).
long long weightPattern(std::int32_t r, std::int32_t g, std::int32_t b) {
  return static_cast<long long>((static_cast<std::uint64_t>(static_cast<std::uint16_t>(r)) << 32) |
                                (static_cast<std::uint64_t>(static_cast<std::uint16_t>(g)) << 16) |
                                static_cast<std::uint16_t>(b));
}

// The same arithmetic eight pixels at a time: the channels widened to 16 bits and multiplied
// and summed in pairs (every coefficient fits 16 bits, every product and sum 32), as
// libswscale's own code does. Returns how many pixels (pairs) it did; the rest are left to
// the plain loops.
__attribute__((target("avx2"))) int lumaPixelsAvx2(const std::uint8_t* bgra, std::uint8_t* out, int width,
                                                   const BgraToYuv420Converter::Coefficients& k) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weights = _mm256_set1_epi64x(weightPattern(k.ry, k.gy, k.by));
  const __m256i offset = _mm256_set1_epi32(kLumaOffset);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgra + 4 * x));
    // Per 128-bit half: pixels 0, 1 (4, 5) and 2, 3 (6, 7) as 16-bit channels.
    const __m256i first = _mm256_madd_epi16(_mm256_unpacklo_epi8(pixels, zero), weights);
    const __m256i second = _mm256_madd_epi16(_mm256_unpackhi_epi8(pixels, zero), weights);
    const __m256i sums = _mm256_hadd_epi32(first, second);  // pixels 0-3 | 4-7
    const __m256i luma = _mm256_srai_epi32(_mm256_add_epi32(sums, offset), kShift);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(luma, luma), zero);
    const std::uint32_t low = static_cast<std::uint32_t>(_mm256_extract_epi32(bytes, 0));
    const std::uint32_t high = static_cast<std::uint32_t>(_mm256_extract_epi32(bytes, 4));
    std::memcpy(out + x, &low, 4);
    std::memcpy(out + x + 4, &high, 4);
  }
  return x;
}

__attribute__((target("avx2"))) int chromaPairsAvx2(const std::uint8_t* bgra, std::int16_t* u, std::int16_t* v,
                                                    int pairs, const BgraToYuv420Converter::Coefficients& k) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i uWeights = _mm256_set1_epi64x(weightPattern(k.ru, k.gu, k.bu));
  const __m256i vWeights = _mm256_set1_epi64x(weightPattern(k.rv, k.gv, k.bv));
  const __m256i offset = _mm256_set1_epi32(kChromaOffset);
  int i = 0;
  for (; i + 4 <= pairs; i += 4) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgra + 8 * i));
    const __m256i first = _mm256_unpacklo_epi8(pixels, zero);   // pair 0 (2) per half
    const __m256i second = _mm256_unpackhi_epi8(pixels, zero);  // pair 1 (3) per half
    // The two pixels of each pair summed channel by channel, in the low 64 bits.
    const __m256i firstSum = _mm256_add_epi16(first, _mm256_srli_si256(first, 8));
    const __m256i secondSum = _mm256_add_epi16(second, _mm256_srli_si256(second, 8));
    const __m256i sums = _mm256_unpacklo_epi64(firstSum, secondSum);  // pairs 0, 1 | 2, 3
    const __m256i chroma = _mm256_hadd_epi32(_mm256_madd_epi16(sums, uWeights), _mm256_madd_epi16(sums, vWeights));
    // U of pairs 0, 1, V of pairs 0, 1 | the same of pairs 2, 3.
    const __m256i shifted = _mm256_srai_epi32(_mm256_add_epi32(chroma, offset), kShift - 5);
    const __m256i words = _mm256_packs_epi32(shifted, shifted);
    const std::uint32_t u01 = static_cast<std::uint32_t>(_mm256_extract_epi32(words, 0));
    const std::uint32_t v01 = static_cast<std::uint32_t>(_mm256_extract_epi32(words, 1));
    const std::uint32_t u23 = static_cast<std::uint32_t>(_mm256_extract_epi32(words, 4));
    const std::uint32_t v23 = static_cast<std::uint32_t>(_mm256_extract_epi32(words, 5));
    std::memcpy(u + i, &u01, 4);
    std::memcpy(u + i + 2, &u23, 4);
    std::memcpy(v + i, &v01, 4);
    std::memcpy(v + i + 2, &v23, 4);
  }
  return i;
}

#endif

void lumaRow(const std::uint8_t* bgra, std::uint8_t* out, int width, const BgraToYuv420Converter::Coefficients& k) {
  int done = 0;
#ifdef VORNA_HAS_AVX2_PATH
  if (processorHasAvx2()) done = lumaPixelsAvx2(bgra, out, width, k);
#endif
  lumaPixels(bgra, out, done, width, k);
}

void chromaOfRow(const std::uint8_t* bgra, std::int16_t* u, std::int16_t* v, int pairs,
                 const BgraToYuv420Converter::Coefficients& k) {
  int done = 0;
#ifdef VORNA_HAS_AVX2_PATH
  if (processorHasAvx2()) done = chromaPairsAvx2(bgra, u, v, pairs, k);
#endif
  chromaPairs(bgra, u, v, done, pairs, k);
}

// One output chroma row from four rows of pairs, weighted 1 3 3 1; the vertical filter is
// left to the compiler.
VORNA_VECTOR_CLONES
void filterRows(const std::int16_t* __restrict a, const std::int16_t* __restrict b, const std::int16_t* __restrict c,
                const std::int16_t* __restrict d, std::uint8_t* __restrict out, int pairs) {
  for (int i = 0; i < pairs; ++i) {
    const std::int32_t sum = a[i] + 3 * (b[i] + c[i]) + d[i];
    out[i] = static_cast<std::uint8_t>(std::clamp((sum + 256) >> 9, 0, 255));
  }
}

}  // namespace

BgraToYuv420Converter::BgraToYuv420Converter(ColorMatrix matrix) : k_(coefficientsFor(matrix)), matrix_(matrix) {}

bool BgraToYuv420Converter::supports(PixelFormat source, PixelFormat output, int width, int height) {
  return source == PixelFormat::bgra && output == PixelFormat::yuv420p && width > 0 && height >= kFewestRows &&
         width % 2 == 0 && height % 2 == 0;
}

void BgraToYuv420Converter::chromaRow(const std::uint8_t* bgra, int y) {
  const int slot = y & 3;
  chromaOfRow(bgra, u_[slot].data(), v_[slot].data(), width_ / 2, k_);
}

void BgraToYuv420Converter::chromaRow(const VideoFrame& source, int y) {
  chromaRow(source.plane(0) + static_cast<std::ptrdiff_t>(y) * source.stride(0), y);
}

// Output chroma row j lies between source rows 2j and 2j + 1 and takes rows 2j - 1 to 2j + 2
// (edge rows repeated). Rows 0 to 2 are read first (there are at least `kFewestRows`); each
// step then reads the two rows the next one needs, so every row is read once and only after
// the output rows before it are written (which the conversion in place relies on).
template <typename ReadRow>
void BgraToYuv420Converter::filterChroma(int height, VideoFrame& output, ReadRow readRow) {
  const auto row = [height](int y) { return std::clamp(y, 0, height - 1); };
  readRow(0);
  readRow(1);
  readRow(2);
  const int pairs = width_ / 2;
  for (int j = 0; j < height / 2; ++j) {
    const int a = row(2 * j - 1) & 3;
    const int b = row(2 * j) & 3;
    const int c = row(2 * j + 1) & 3;
    const int d = row(2 * j + 2) & 3;
    filterRows(u_[a].data(), u_[b].data(), u_[c].data(), u_[d].data(),
               output.plane(1) + static_cast<std::ptrdiff_t>(j) * output.stride(1), pairs);
    filterRows(v_[a].data(), v_[b].data(), v_[c].data(), v_[d].data(),
               output.plane(2) + static_cast<std::ptrdiff_t>(j) * output.stride(2), pairs);
    if (2 * j + 3 < height) readRow(2 * j + 3);
    if (2 * j + 4 < height) readRow(2 * j + 4);
  }
}

void BgraToYuv420Converter::convert(const VideoFrame& source, VideoFrame& output) {
  const int width = source.width();
  const int height = source.height();
  if (!supports(source.format(), output.format(), width, height) || output.width() != width ||
      output.height() != height)
    throw MediaError("convert BGRA to YUV 4:2:0: the frames do not fit");
  setWidth(width);
  output.setTimestamp(source.timestamp());
  output.setColorMatrix(matrix_);

  const std::uint8_t* pixels = source.plane(0);
  const std::ptrdiff_t stride = source.stride(0);
  for (int y = 0; y < height; ++y)
    lumaRow(pixels + y * stride, output.plane(0) + static_cast<std::ptrdiff_t>(y) * output.stride(0), width, k_);

  filterChroma(height, output, [&](int y) { chromaRow(source, y); });
}

void BgraToYuv420Converter::convertRows(VideoFrame& output, const RowSource& rowAt) {
  const int width = output.width();
  const int height = output.height();
  if (!supports(PixelFormat::bgra, output.format(), width, height))
    throw MediaError("convert BGRA rows to YUV 4:2:0: the frame does not fit");
  setWidth(width);
  output.setColorMatrix(matrix_);
  filterChroma(height, output, [&](int y) {
    const std::uint8_t* row = rowAt(y);
    chromaRow(row, y);
    lumaRow(row, output.plane(0) + static_cast<std::ptrdiff_t>(y) * output.stride(0), width, k_);
  });
}

void BgraToYuv420Converter::setWidth(int width) {
  if (width_ == width) return;
  width_ = width;
  for (int i = 0; i < 4; ++i) {
    u_[i].assign(static_cast<std::size_t>(width / 2), 0);
    v_[i].assign(static_cast<std::size_t>(width / 2), 0);
  }
  luma_.assign(static_cast<std::size_t>(width), 0);
}

namespace {

constexpr std::size_t kPlaneAlignment = 64;

// Where a chroma row starts within a canvas row: past the luma row, on a 64-byte boundary.
std::size_t chromaOffset(int width) {
  return (static_cast<std::size_t>(width) + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment;
}

}  // namespace

bool BgraToYuv420Converter::supportsInPlace(const VideoFrame& canvas) {
  return supports(canvas.format(), PixelFormat::yuv420p, canvas.width(), canvas.height()) &&
         chromaOffset(canvas.width()) + static_cast<std::size_t>(canvas.width() / 2) <=
             static_cast<std::size_t>(canvas.stride(0));
}

VideoFrame BgraToYuv420Converter::convertInPlace(VideoFrame& canvas) {
  if (!supportsInPlace(canvas)) throw MediaError("convert BGRA to YUV 4:2:0 in place: the frame does not fit");
  const int width = canvas.width();
  const int height = canvas.height();
  const int stride = canvas.stride(0);
  setWidth(width);
  // Luma row y over the start of canvas row y; chroma row j of U in canvas row 2j and of V in
  // canvas row 2j + 1, past the luma. Each is written only once the canvas rows it lies in
  // have been read whole.
  const std::size_t chroma = chromaOffset(width);
  VideoFrame output = VideoFrame::within(canvas, PixelFormat::yuv420p, width, height,
                                         {0, chroma, chroma + static_cast<std::size_t>(stride), 0},
                                         {stride, 2 * stride, 2 * stride, 0});
  output.setTimestamp(canvas.timestamp());
  output.setColorMatrix(matrix_);

  std::uint8_t* pixels = canvas.plane(0);
  // Reads canvas row y (its chroma before the vertical filter, then its luma), then puts the
  // luma over it.
  const auto readRow = [&](int y) {
    chromaRow(canvas, y);
    std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    lumaRow(row, luma_.data(), width, k_);
    std::copy(luma_.begin(), luma_.end(), row);
  };
  filterChroma(height, output, readRow);
  return output;
}

}  // namespace vorna
