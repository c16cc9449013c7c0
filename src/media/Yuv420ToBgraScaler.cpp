#include "media/Yuv420ToBgraScaler.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VORNA_HAS_AVX2_PATH 1
#endif

#include "media/VectorClones.hpp"

namespace vorna {

namespace {

constexpr int kWeightBits = 14;  // the filters' weights: 16384 is the whole
constexpr int kSampleBits = 6;   // a filtered sample keeps 6 fractional bits
constexpr int kAcrossShift = kWeightBits - kSampleBits;
constexpr int kColourBits = 13;  // the conversion's weights
constexpr int kColourShift = kColourBits + kSampleBits;
constexpr std::int32_t kChromaZero = 128 << kSampleBits;
constexpr int kGroupBytes = 16;    // the source bytes a group of outputs across reads
constexpr int kChunk = 8;          // outputs the kernels make at a time
constexpr int kMostRowsDown = 16;  // the rows an output row is filtered down from, at most

std::int16_t colourWeight(double value) { return static_cast<std::int16_t>(std::lround(value * (1 << kColourBits))); }

// The plain loops: the arithmetic the vector kernels repeat, to the byte.

// A source row filtered across into `padded` outputs, in 1/64.
void filterAcross(const std::uint8_t* row, const Yuv420ToBgraScaler::Across& across, int padded, std::int16_t* out) {
  const int perGroup = kGroupBytes / across.taps;
  const int groups = padded / perGroup;
  for (int g = 0; g < groups; ++g) {
    const std::uint8_t* samples = row + across.base[g];
    const std::uint8_t* offsets = across.offsets.data() + static_cast<std::ptrdiff_t>(g) * kGroupBytes;
    const std::int16_t* weights = across.weights.data() + static_cast<std::ptrdiff_t>(g) * kGroupBytes;
    for (int o = 0; o < perGroup; ++o) {
      std::int32_t sum = 1 << (kAcrossShift - 1);
      for (int k = o * across.taps; k < (o + 1) * across.taps; ++k) sum += weights[k] * samples[offsets[k]];
      out[g * perGroup + o] = static_cast<std::int16_t>(sum >> kAcrossShift);
    }
  }
}

// Output x filtered down from rows already filtered across, in 1/64.
std::int32_t filterDown(const std::int16_t* const* rows, const std::int16_t* weights, int count, int x) {
  std::int32_t sum = 1 << (kWeightBits - 1);
  for (int k = 0; k < count; ++k) sum += weights[k] * rows[k][x];
  return sum >> kWeightBits;
}

std::uint8_t toByte(std::int32_t value) {
  return static_cast<std::uint8_t>(std::clamp((value + (1 << (kColourShift - 1))) >> kColourShift, 0, 255));
}

#ifdef VORNA_HAS_AVX2_PATH

// One group of outputs across: its 16 source bytes picked into the order of its taps, widened
// and weighed in pairs: 8 sums of two taps each.
__attribute__((target("avx2"))) inline __m256i groupPairs(const std::uint8_t* row,
                                                          const Yuv420ToBgraScaler::Across& across, int g) {
  const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + across.base[g]));
  const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(across.offsets.data() + 16 * g));
  const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across.weights.data() + 16 * g));
  return _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(samples, order)), weights);
}

// filterAcross eight outputs at a time, for `Taps` taps an output.
template <int Taps>
__attribute__((target("avx2"))) void acrossAvx2(const std::uint8_t* row, const Yuv420ToBgraScaler::Across& across,
                                                int padded, std::int16_t* out) {
  constexpr int kGroupsPerChunk = Taps / 2;
  const __m256i round = _mm256_set1_epi32(1 << (kAcrossShift - 1));
  for (int c = 0; c * kChunk < padded; ++c) {
    const int g = c * kGroupsPerChunk;
    __m256i sums;
    if constexpr (Taps == 2) {
      sums = groupPairs(row, across, g);
    } else if constexpr (Taps == 4) {
      // Within each half: outputs 0, 1 of the first group, 0, 1 of the second | 2, 3, 2, 3.
      sums =
          _mm256_permute4x64_epi64(_mm256_hadd_epi32(groupPairs(row, across, g), groupPairs(row, across, g + 1)), 0xd8);
    } else {
      // Each half ends with one output of each of the four groups: the first, then the second.
      const __m256i first = _mm256_hadd_epi32(groupPairs(row, across, g), groupPairs(row, across, g + 1));
      const __m256i second = _mm256_hadd_epi32(groupPairs(row, across, g + 2), groupPairs(row, across, g + 3));
      sums = _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(first, second), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
    const __m256i values = _mm256_srai_epi32(_mm256_add_epi32(sums, round), kAcrossShift);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(values, values), 0xd8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c * kChunk), _mm256_castsi256_si128(packed));
  }
}

// Two 16-bit weights in each 32-bit lane, for a multiply-add.
__attribute__((target("avx2"))) inline __m256i weightPair(std::int16_t low, std::int16_t high) {
  return _mm256_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(low) |
                                            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16)));
}

// The rows an output row of one plane is filtered down from, in pairs with their two weights in
// each 32-bit lane, so that one multiply-add weighs two rows.
struct DownPairs {
  static constexpr int kMost = kMostRowsDown / 2;
  const std::int16_t* first[kMost];
  const std::int16_t* second[kMost];
  __m256i weights[kMost];
  int count;
};

__attribute__((target("avx2"))) inline void pairUp(const std::int16_t* const* rows, const std::int16_t* weights,
                                                   int count, DownPairs& pairs) {
  pairs.count = (count + 1) / 2;
  for (int p = 0; p < pairs.count; ++p) {
    const int k = 2 * p;
    const bool both = k + 1 < count;
    pairs.first[p] = rows[k];
    pairs.second[p] = both ? rows[k + 1] : rows[k];
    pairs.weights[p] = weightPair(weights[k], both ? weights[k + 1] : 0);
  }
}

// filterDown for outputs x to x + 7.
__attribute__((target("avx2"))) inline __m256i downAvx2(const DownPairs& pairs, int x) {
  __m256i sum = _mm256_set1_epi32(1 << (kWeightBits - 1));
  for (int p = 0; p < pairs.count; ++p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs.first[p] + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs.second[p] + x));
    const __m256i both = _mm256_set_m128i(_mm_unpackhi_epi16(a, b), _mm_unpacklo_epi16(a, b));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(both, pairs.weights[p]));
  }
  return _mm256_srai_epi32(sum, kWeightBits);
}

// An output row: each plane filtered down eight pixels at a time, converted and stored as BGRA.
__attribute__((target("avx2"))) void rowAvx2(const std::int16_t* const* const rows[3],
                                             const std::int16_t* const weights[3], const int counts[3],
                                             std::int32_t yOffset, std::int16_t cy, std::int16_t crv, std::int16_t cgu,
                                             std::int16_t cgv, std::int16_t cbu, int width, std::uint8_t* out) {
  DownPairs planes[3];
  for (int p = 0; p < 3; ++p) pairUp(rows[p], weights[p], counts[p], planes[p]);
  const __m256i red = weightPair(cy, crv);
  const __m256i blue = weightPair(cy, cbu);
  const __m256i greenYu = weightPair(cy, cgu);
  const __m256i greenV = weightPair(cgv, 0);
  const __m256i colourRound = _mm256_set1_epi32(1 << (kColourShift - 1));
  const __m256i lumaZero = _mm256_set1_epi32(yOffset);
  const __m256i chromaZero = _mm256_set1_epi32(kChromaZero);
  const __m256i alpha = _mm256_set1_epi32(255);
  // B0 B1 B2 B3 G0 .. R0 .. A0 .. within each half, to B0 G0 R0 A0 B1 ..
  const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                              9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  for (int x = 0; x < width; x += kChunk) {
    const __m256i luma = _mm256_sub_epi32(downAvx2(planes[0], x), lumaZero);
    const __m256i cb = _mm256_sub_epi32(downAvx2(planes[1], x), chromaZero);
    const __m256i cr = _mm256_sub_epi32(downAvx2(planes[2], x), chromaZero);
    // Luma in the low half of each 32-bit lane, a chroma sample in the high half.
    const __m256i lumaCb = _mm256_blend_epi16(luma, _mm256_slli_epi32(cb, 16), 0xaa);
    const __m256i lumaCr = _mm256_blend_epi16(luma, _mm256_slli_epi32(cr, 16), 0xaa);
    const __m256i r = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(lumaCr, red), colourRound), kColourShift);
    const __m256i b = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(lumaCb, blue), colourRound), kColourShift);
    const __m256i g = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(lumaCb, greenYu), _mm256_madd_epi16(cr, greenV)),
                         colourRound),
        kColourShift);
    const __m256i bytes =
        _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, alpha)), interleave);
    if (x + kChunk <= width) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), bytes);
    } else {
      // The last few pixels: the rows run on to a whole group of 8; only the pixels are cut.
      alignas(32) std::uint8_t last[4 * kChunk];
      _mm256_store_si256(reinterpret_cast<__m256i*>(last), bytes);
      std::memcpy(out + 4 * x, last, static_cast<std::size_t>(4 * (width - x)));
    }
  }
}

#endif

}  // namespace

Yuv420ToBgraScaler::Yuv420ToBgraScaler(bool vectorKernels) : vector_(vectorKernels) {
#ifdef VORNA_HAS_AVX2_PATH
  vector_ = vector_ && processorHasAvx2();
#else
  vector_ = false;
#endif
}

Yuv420ToBgraScaler::Taps Yuv420ToBgraScaler::tapsFor(int outputs, double step, double offset) {
  Taps taps;
  taps.start.resize(static_cast<std::size_t>(outputs));
  const double radius = std::max(1.0, step);
  std::vector<std::vector<double>> weights(static_cast<std::size_t>(outputs));
  for (int i = 0; i < outputs; ++i) {
    const double centre = (i + 0.5) * step + offset;
    const int start = static_cast<int>(std::floor(centre - radius)) + 1;
    taps.start[i] = start;
    for (int j = start; j < centre + radius; ++j) weights[i].push_back(1 - std::abs(j - centre) / radius);
    taps.count = std::max(taps.count, static_cast<int>(weights[i].size()));
  }
  taps.weights.assign(static_cast<std::size_t>(outputs) * taps.count, 0);
  for (int i = 0; i < outputs; ++i) {
    double sum = 0;
    for (const double w : weights[i]) sum += w;
    std::int16_t* out = taps.weights.data() + static_cast<std::ptrdiff_t>(i) * taps.count;
    int total = 0;
    int largest = 0;
    for (std::size_t k = 0; k < weights[i].size(); ++k) {
      out[k] = static_cast<std::int16_t>(std::lround(weights[i][k] / sum * (1 << kWeightBits)));
      total += out[k];
      if (out[k] > out[largest]) largest = static_cast<int>(k);
    }
    out[largest] = static_cast<std::int16_t>(out[largest] + ((1 << kWeightBits) - total));
  }
  return taps;
}

Yuv420ToBgraScaler::Across Yuv420ToBgraScaler::acrossFor(const Taps& taps, int inputs) {
  Across across;
  if (inputs < kGroupBytes) return across;
  const int outputs = static_cast<int>(taps.start.size());
  // Each output's samples with the edges folded in: a sample before the first or past the last
  // is the edge sample, whose weight it adds to.
  struct Sample {
    int index;
    std::int16_t weight;
  };
  std::vector<std::vector<Sample>> samples(static_cast<std::size_t>(outputs));
  int most = 0;
  for (int i = 0; i < outputs; ++i) {
    for (int k = 0; k < taps.count; ++k) {
      const std::int16_t weight = taps.weights[static_cast<std::size_t>(i) * taps.count + k];
      if (weight == 0) continue;
      const int index = std::clamp(taps.start[i] + k, 0, inputs - 1);
      if (!samples[i].empty() && samples[i].back().index == index) {
        samples[i].back().weight = static_cast<std::int16_t>(samples[i].back().weight + weight);
      } else {
        samples[i].push_back({index, weight});
      }
    }
    most = std::max(most, static_cast<int>(samples[i].size()));
  }
  const int perOutput = most <= 2 ? 2 : most <= 4 ? 4 : most <= 8 ? 8 : 0;
  if (perOutput == 0) return across;
  const int perGroup = kGroupBytes / perOutput;
  const int padded = (outputs + kChunk - 1) / kChunk * kChunk;
  const int groups = padded / perGroup;
  across.base.assign(static_cast<std::size_t>(groups), 0);
  across.offsets.assign(static_cast<std::size_t>(groups) * kGroupBytes, 0);
  across.weights.assign(static_cast<std::size_t>(groups) * kGroupBytes, 0);
  for (int g = 0; g < groups; ++g) {
    const int first = g * perGroup;
    const int last = std::min(outputs, first + perGroup);
    if (first >= outputs) continue;
    int lowest = inputs;
    int highest = 0;
    for (int i = first; i < last; ++i) {
      for (const Sample& s : samples[i]) {
        lowest = std::min(lowest, s.index);
        highest = std::max(highest, s.index);
      }
    }
    // The 16 bytes read stay within the row.
    const int base = std::min(lowest, inputs - kGroupBytes);
    if (highest - base >= kGroupBytes) return {};
    across.base[g] = base;
    for (int i = first; i < last; ++i) {
      for (std::size_t k = 0; k < samples[i].size(); ++k) {
        const std::size_t at = static_cast<std::size_t>(g) * kGroupBytes + (i - first) * perOutput + k;
        across.offsets[at] = static_cast<std::uint8_t>(samples[i][k].index - base);
        across.weights[at] = samples[i][k].weight;
      }
    }
  }
  across.taps = perOutput;
  return across;
}

bool Yuv420ToBgraScaler::prepare(const Planes& source, ChromaSiting siting, int width, int height) {
  if (source.width == sourceWidth_ && source.height == sourceHeight_ && width == width_ && height == height_ &&
      siting == siting_)
    return supported_;
  sourceWidth_ = source.width;
  sourceHeight_ = source.height;
  width_ = width;
  height_ = height;
  siting_ = siting;
  padded_ = (width + kChunk - 1) / kChunk * kChunk;
  const int chromaWidth = (source.width + 1) / 2;
  const int chromaHeight = (source.height + 1) / 2;
  const double stepAcross = static_cast<double>(source.width) / width;
  const double stepDown = static_cast<double>(source.height) / height;
  // A chroma sample k lies at luma position 2k across (left-sited) or 2k + 0.5, and at 2k + 0.5
  // down: an output pixel centred at luma position c reads chroma at (c - that) / 2.
  planes_[0].down = tapsFor(height, stepDown, -0.5);
  planes_[0].across = acrossFor(tapsFor(width, stepAcross, -0.5), source.width);
  planes_[0].sourceRows = source.height;
  const Taps chromaDown = tapsFor(height, stepDown / 2, -0.5);
  const Across chromaAcross =
      acrossFor(tapsFor(width, stepAcross / 2, siting == ChromaSiting::left ? -0.25 : -0.5), chromaWidth);
  for (int p = 1; p < 3; ++p) {
    planes_[p].down = chromaDown;
    planes_[p].across = chromaAcross;
    planes_[p].sourceRows = chromaHeight;
  }
  supported_ = true;
  for (Plane& plane : planes_) {
    supported_ = supported_ && plane.across.taps != 0 && plane.down.count <= kMostRowsDown;
    // A ring of as many rows as an output row is filtered down from: the rows of one output
    // row are consecutive, so they never share a place in it.
    const auto count = static_cast<std::size_t>(std::max(1, plane.down.count));
    plane.rows.assign(count, std::vector<std::int16_t>(static_cast<std::size_t>(padded_)));
    plane.rowOf.assign(count, -1);
    plane.pointers.assign(count, nullptr);
  }
  return supported_;
}

const std::int16_t* Yuv420ToBgraScaler::acrossRow(const Planes& source, int plane, Plane& into, int row) {
  const std::size_t slot = static_cast<std::size_t>(row) % into.rows.size();
  std::int16_t* out = into.rows[slot].data();
  if (into.rowOf[slot] == row) return out;
  const std::uint8_t* samples = source.data[plane] + static_cast<std::ptrdiff_t>(row) * source.stride[plane];
#ifdef VORNA_HAS_AVX2_PATH
  if (vector_) {
    switch (into.across.taps) {
      case 2:
        acrossAvx2<2>(samples, into.across, padded_, out);
        break;
      case 4:
        acrossAvx2<4>(samples, into.across, padded_, out);
        break;
      default:
        acrossAvx2<8>(samples, into.across, padded_, out);
        break;
    }
  } else {
    filterAcross(samples, into.across, padded_, out);
  }
#else
  filterAcross(samples, into.across, padded_, out);
#endif
  into.rowOf[slot] = row;
  return out;
}

bool Yuv420ToBgraScaler::scale(const Planes& source, const Colours& colours, ChromaSiting siting, std::uint8_t* bgra,
                               int stride, int width, int height) {
  if (width <= 0 || height <= 0 || source.width < 2 * kGroupBytes || source.height <= 0) return false;
  if (!prepare(source, siting, width, height)) return false;
  const double kg = 1 - colours.kr - colours.kb;
  const double lumaScale = colours.fullRange ? 1.0 : 255.0 / 219;
  const double chromaScale = colours.fullRange ? 1.0 : 255.0 / 224;
  yOffset_ = colours.fullRange ? 0 : 16 << kSampleBits;
  cy_ = colourWeight(lumaScale);
  crv_ = colourWeight(2 * (1 - colours.kr) * chromaScale);
  cbu_ = colourWeight(2 * (1 - colours.kb) * chromaScale);
  cgu_ = colourWeight(-2 * (1 - colours.kb) * colours.kb / kg * chromaScale);
  cgv_ = colourWeight(-2 * (1 - colours.kr) * colours.kr / kg * chromaScale);
  // The rows kept are the last picture's.
  for (Plane& plane : planes_) std::fill(plane.rowOf.begin(), plane.rowOf.end(), -1);
  for (int y = 0; y < height; ++y) scaleRow(source, y, bgra + static_cast<std::ptrdiff_t>(y) * stride);
  return true;
}

void Yuv420ToBgraScaler::scaleRow(const Planes& source, int y, std::uint8_t* out) {
  const std::int16_t* const* rows[3];
  const std::int16_t* weights[3];
  int counts[3];
  for (int p = 0; p < 3; ++p) {
    Plane& plane = planes_[p];
    const int count = plane.down.count;
    for (int k = 0; k < count; ++k)
      plane.pointers[k] = acrossRow(source, p, plane, std::clamp(plane.down.start[y] + k, 0, plane.sourceRows - 1));
    rows[p] = plane.pointers.data();
    weights[p] = plane.down.weights.data() + static_cast<std::ptrdiff_t>(y) * count;
    counts[p] = count;
  }
#ifdef VORNA_HAS_AVX2_PATH
  if (vector_) {
    rowAvx2(rows, weights, counts, yOffset_, cy_, crv_, cgu_, cgv_, cbu_, width_, out);
    return;
  }
#endif
  for (int x = 0; x < width_; ++x) {
    const std::int32_t luma = filterDown(rows[0], weights[0], counts[0], x) - yOffset_;
    const std::int32_t cb = filterDown(rows[1], weights[1], counts[1], x) - kChromaZero;
    const std::int32_t cr = filterDown(rows[2], weights[2], counts[2], x) - kChromaZero;
    std::uint8_t* pixel = out + 4 * static_cast<std::ptrdiff_t>(x);
    pixel[0] = toByte(cy_ * luma + cbu_ * cb);
    pixel[1] = toByte(cy_ * luma + cgu_ * cb + cgv_ * cr);
    pixel[2] = toByte(cy_ * luma + crv_ * cr);
    pixel[3] = 255;
  }
}

}  // namespace vorna
