#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "media/PixelFormat.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// Converts opaque BGRA frames to YUV 4:2:0 of the same size, video range, with the integer
// arithmetic libswscale uses for that conversion when asked for accurate rounding (and the
// bilinear filter our `Scaler` sets): luma from each pixel, chroma from pairs of pixels side
// by side, filtered 1 3 3 1 down the rows with the edge rows repeated. Its output differs
// from that `Scaler`'s by at most 1 per sample (the coefficients are rounded on their own
// path) and it takes about a fifth of the time: 16-bit multiply-adds with AVX2 where the
// processor has it (the same results as the plain loops), loops the compiler vectorises
// elsewhere.
//
// Only even sizes of at least 8 rows: `supports` says whether a conversion can be done here;
// callers use a `Scaler` otherwise. Not thread-safe: one thread uses a converter (it keeps
// rows of its own).
class BgraToYuv420Converter {
 public:
  explicit BgraToYuv420Converter(ColorMatrix matrix);

  static bool supports(PixelFormat source, PixelFormat output, int width, int height);

  // Converts `source` (BGRA) into `output` (YUV 4:2:0 of the same size, held by nobody else);
  // `output` takes the source's timestamp and the converter's matrix. Throws MediaError when
  // the two frames do not fit `supports`.
  void convert(const VideoFrame& source, VideoFrame& output);

  // Converts a BGRA picture of `output`'s size (opaque, `supports`ed) that is handed over a row
  // at a time: `rowAt(y)` gives source row y (width pixels), for y = 0, 1, ... in order, each
  // once, and the row it gives is read whole before the next call. The samples are those
  // `convert` gives; the timestamp is left to the caller. For pictures drawn a band of rows at
  // a time, so that no whole BGRA picture is ever held. Throws MediaError when the output
  // does not fit.
  using RowSource = std::function<const std::uint8_t*(int y)>;
  void convertRows(VideoFrame& output, const RowSource& rowAt);

  // Whether a BGRA frame of this size can be converted where it lies (`convertInPlace`): one
  // that `supports` takes, with rows long enough to hold a row of luma and one of chroma.
  static bool supportsInPlace(const VideoFrame& canvas);
  // Converts `canvas` (BGRA, held by nobody else) where it lies, row by row, into the samples
  // `convert` gives, and returns them as a YUV 4:2:0 frame within the canvas's pixels (sharing
  // them; see VideoFrame::within): row y of luma at the start of canvas row y, row j of each
  // chroma plane later in canvas rows 2j and 2j + 1. The canvas's pixels are the frame's from
  // then on, until it is let go. No second frame is needed. Throws MediaError when
  // `supportsInPlace` says no.
  VideoFrame convertInPlace(VideoFrame& canvas);

  struct Coefficients {
    // Rows of RGB weights at 15 fractional bits: Y, U and V.
    std::int32_t ry, gy, by, ru, gu, bu, rv, gv, bv;
  };

 private:
  void chromaRow(const std::uint8_t* bgra, int y);
  void chromaRow(const VideoFrame& source, int y);
  // Filters the chroma rows into `output`'s U and V planes, calling `readRow(y)` for each source
  // row once, before the first output row that takes it (see the source file).
  template <typename ReadRow>
  void filterChroma(int height, VideoFrame& output, ReadRow readRow);
  void setWidth(int width);

  Coefficients k_;
  ColorMatrix matrix_;
  int width_ = 0;
  // Chroma of four source rows at 14 bits, before the vertical filter: row y in slot y % 4.
  std::vector<std::int16_t> u_[4];
  std::vector<std::int16_t> v_[4];
  std::vector<std::uint8_t> luma_;  // one row, for the conversion in place
};

}  // namespace vorna
