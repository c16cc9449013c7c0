#include "media/BgraToYuv420Converter.hpp"

#include <algorithm>
#include <cmath>

#include "media/MediaError.hpp"

namespace vorna {

namespace {

// The hot loops are built twice, for AVX2 and for any x86-64, and picked when loaded.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VORNA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VORNA_VECTOR_CLONES
#endif

// Below this, libswscale's chroma filter no longer spans four rows.
constexpr int kFewestRows = 8;
constexpr int kShift = 15;  // fractional bits of the coefficients
// Luma at 14 bits: 16 plus a half of its last bit; chroma of two pixels at 14 bits: 128 plus
// a half of the last bit of the pair's sum.
constexpr std::int32_t kLumaOffset = (16 << kShift) + (1 << (kShift - 7));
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

VORNA_VECTOR_CLONES
void lumaRow(const std::uint8_t* __restrict bgra, std::uint8_t* __restrict out, int width,
             BgraToYuv420Converter::Coefficients k) {
  for (int x = 0; x < width; ++x) {
    const std::int32_t b = bgra[4 * x];
    const std::int32_t g = bgra[4 * x + 1];
    const std::int32_t r = bgra[4 * x + 2];
    const std::int32_t y14 = (k.ry * r + k.gy * g + k.by * b + kLumaOffset) >> (kShift - 6);
    out[x] = static_cast<std::uint8_t>(std::min((y14 + 32) >> 6, 255));
  }
}

// Chroma of each pair of pixels of a row, at 14 bits.
VORNA_VECTOR_CLONES
void chromaPairs(const std::uint8_t* __restrict bgra, std::int16_t* __restrict u, std::int16_t* __restrict v, int pairs,
                 BgraToYuv420Converter::Coefficients k) {
  for (int i = 0; i < pairs; ++i) {
    const std::int32_t b = bgra[8 * i] + bgra[8 * i + 4];
    const std::int32_t g = bgra[8 * i + 1] + bgra[8 * i + 5];
    const std::int32_t r = bgra[8 * i + 2] + bgra[8 * i + 6];
    u[i] = static_cast<std::int16_t>((k.ru * r + k.gu * g + k.bu * b + kChromaOffset) >> (kShift - 5));
    v[i] = static_cast<std::int16_t>((k.rv * r + k.gv * g + k.bv * b + kChromaOffset) >> (kShift - 5));
  }
}

// One output chroma row from four rows of pairs, weighted 1 3 3 1.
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

void BgraToYuv420Converter::chromaRow(const VideoFrame& source, int y) {
  const int slot = y & 3;
  chromaPairs(source.plane(0) + static_cast<std::ptrdiff_t>(y) * source.stride(0), u_[slot].data(), v_[slot].data(),
              width_ / 2, k_);
}

void BgraToYuv420Converter::convert(const VideoFrame& source, VideoFrame& output) {
  const int width = source.width();
  const int height = source.height();
  if (!supports(source.format(), output.format(), width, height) || output.width() != width ||
      output.height() != height)
    throw MediaError("convert BGRA to YUV 4:2:0: the frames do not fit");
  if (width_ != width) {
    width_ = width;
    for (int i = 0; i < 4; ++i) {
      u_[i].assign(static_cast<std::size_t>(width / 2), 0);
      v_[i].assign(static_cast<std::size_t>(width / 2), 0);
    }
  }
  output.setTimestamp(source.timestamp());
  output.setColorMatrix(matrix_);

  const std::uint8_t* pixels = source.plane(0);
  const std::ptrdiff_t stride = source.stride(0);
  for (int y = 0; y < height; ++y)
    lumaRow(pixels + y * stride, output.plane(0) + static_cast<std::ptrdiff_t>(y) * output.stride(0), width, k_);

  // Output chroma row j lies between source rows 2j and 2j + 1 and takes rows 2j - 1 to
  // 2j + 2 (edge rows repeated). Each step adds the two rows the next one needs.
  const auto row = [height](int y) { return std::clamp(y, 0, height - 1); };
  chromaRow(source, 0);
  chromaRow(source, row(1));
  chromaRow(source, row(2));
  const int pairs = width / 2;
  for (int j = 0; j < height / 2; ++j) {
    const int a = row(2 * j - 1) & 3;
    const int b = row(2 * j) & 3;
    const int c = row(2 * j + 1) & 3;
    const int d = row(2 * j + 2) & 3;
    filterRows(u_[a].data(), u_[b].data(), u_[c].data(), u_[d].data(),
               output.plane(1) + static_cast<std::ptrdiff_t>(j) * output.stride(1), pairs);
    filterRows(v_[a].data(), v_[b].data(), v_[c].data(), v_[d].data(),
               output.plane(2) + static_cast<std::ptrdiff_t>(j) * output.stride(2), pairs);
    if (2 * j + 3 < height) chromaRow(source, 2 * j + 3);
    if (2 * j + 4 < height) chromaRow(source, 2 * j + 4);
  }
}

}  // namespace vorna
