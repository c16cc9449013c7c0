#pragma once

#include <cstdint>
#include <vector>

namespace vorna {

// Scales an 8-bit YUV 4:2:0 picture straight to opaque BGRA of another size, in one pass down
// the output: each source row is filtered across once, into a few rows kept for the rows
// below, and each output row is filtered down from those and converted. With AVX2 it takes
// about 0.6 of libswscale's bilinear time for the export's screen and camera pictures (whose
// output stage to packed RGB works a pixel at a time).
//
// Each output pixel is filtered from the source around its centre, the two axes apart: where
// an axis is reduced, by a tent as wide as an output pixel's step on either side (every source
// sample counts, as libswscale's bilinear reduction weighs them), else by linear interpolation.
// Chroma is filtered the same way at its own positions (H.264's: left-sited across, between
// the rows down; or centred, as JPEG's), to every output pixel's own chroma rather than one
// for a pair. Edges repeat their last sample. The arithmetic is fixed point, with one rounding
// per axis and one at the end; the AVX2 kernels and the plain loops give the same bytes.
//
// Across, an output pixel takes at most 8 source samples, and the samples of a few neighbouring
// pixels must lie within 16 bytes of the source row: reductions to about a quarter of the width
// and less. `scale` declines other sizes (and sources narrower than 32 pixels), which callers
// leave to a general scaler.
//
// Not thread-safe: one thread uses a scaler. It keeps its filters while the sizes and the
// chroma siting stay the same.
class Yuv420ToBgraScaler {
 public:
  // The source's planes: Y at `width` x `height`, U and V at half that, rounded up.
  struct Planes {
    const std::uint8_t* data[3] = {};
    int stride[3] = {};
    int width = 0;
    int height = 0;
  };
  // How the source's samples map to RGB: the matrix's red and blue weights (BT.709: 0.2126
  // and 0.0722), video (16-235) or full range.
  struct Colours {
    double kr = 0.2126;
    double kb = 0.0722;
    bool fullRange = false;
  };
  enum class ChromaSiting {
    left,    // each chroma sample beside the first luma sample of its pair, halfway down (H.264)
    centre,  // in the middle of its two by two luma samples (JPEG, MPEG-1)
  };

  // `vectorKernels` false: the plain loops alone, even where the processor has AVX2 (the two
  // give the same bytes; tests compare them).
  explicit Yuv420ToBgraScaler(bool vectorKernels = true);

  // Whether `scale` runs the AVX2 kernels: the processor has AVX2 and they were not declined.
  bool vectorKernels() const { return vector_; }

  // Writes the scaled picture into `bgra` (`width` x `height` pixels, rows `stride` bytes
  // apart), alpha 255, and returns true; returns false, writing nothing, where the sizes are
  // not positive or the reduction across is beyond this scaler (see above).
  bool scale(const Planes& source, const Colours& colours, ChromaSiting siting, std::uint8_t* bgra, int stride,
             int width, int height);

  // How one axis of the output samples its source: for output i, `count` consecutive source
  // samples from `start[i]` (which may lie before the first or past the last sample: the edge
  // sample stands in) weighted by `weights[i * count + k]`, in 1/16384, adding up to 16384.
  struct Taps {
    std::vector<std::int32_t> start;
    std::vector<std::int16_t> weights;
    int count = 0;
  };
  // The taps of `outputs` samples `step` source samples apart, output i centred at source
  // position `(i + 0.5) * step + offset`: a tent `step` wide on either side where `step` is
  // more than 1, else linear interpolation.
  static Taps tapsFor(int outputs, double step, double offset);

  // The filter across one plane as the kernels read it. The outputs go in groups of 16 / `taps`
  // (`taps` being 2, 4 or 8): a group's samples are the 16 bytes of the source row from
  // `base[g]`, of which `offsets[16 g + j]` picks the one that `weights[16 g + j]` weighs, the
  // group's first output taking j = 0 to taps - 1, the next the following `taps`, and so on.
  // Groups past the last output weigh nothing.
  struct Across {
    int taps = 0;  // 0: the reduction is beyond the kernels
    std::vector<std::int32_t> base;
    std::vector<std::uint8_t> offsets;
    std::vector<std::int16_t> weights;
  };
  // `taps` across a row of `inputs` samples, its edges folded in; `taps == 0` where they do not
  // fit the groups.
  static Across acrossFor(const Taps& taps, int inputs);

 private:
  // The rows of one plane filtered across, kept while the output rows below still need them.
  struct Plane {
    Taps down;
    Across across;
    int sourceRows = 0;
    std::vector<std::vector<std::int16_t>> rows;  // in 1/64, as long as `padded` outputs
    std::vector<int> rowOf;                       // the source row each holds, -1 for none
    std::vector<const std::int16_t*> pointers;    // the rows of the output row being made
  };

  bool prepare(const Planes& source, ChromaSiting siting, int width, int height);
  // Plane `plane`'s source row `row` filtered across, from its ring of rows.
  const std::int16_t* acrossRow(const Planes& source, int plane, Plane& into, int row);
  void scaleRow(const Planes& source, int y, std::uint8_t* out);

  bool vector_;
  // The geometry the filters were made for, and whether the kernels take it.
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  int width_ = 0;
  int height_ = 0;
  ChromaSiting siting_ = ChromaSiting::left;
  bool supported_ = false;
  int padded_ = 0;  // the output width rounded up to whole groups of 8
  Plane planes_[3];
  // The colour conversion, in 1/8192: luma's weight and each chroma weight.
  std::int32_t yOffset_ = 0;
  std::int16_t cy_ = 0;
  std::int16_t crv_ = 0;
  std::int16_t cgu_ = 0;
  std::int16_t cgv_ = 0;
  std::int16_t cbu_ = 0;
};

}  // namespace vorna
