#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "capture/LivePictureSizes.hpp"
#include "media/PixelRect.hpp"
#include "media/Scaler.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// Makes the live pictures of one capture thread's frames, no larger than they are drawn. A
// BGRA frame that fits shares its pixels with its picture (no copy); a larger one, or a frame of
// another layout (a camera's YUV), is converted, scaled down to fit the drawn size where there
// is one, into a new picture. A scaled picture keeps its captured size in its text
// `kSourceSizeKey` (see `livePictureSourceSize`), so the source's proportions are known exactly.
// A camera's YUYV frame at least twice its drawn size is first halved (each 2 x 2 block
// averaged) as often as that holds, so only the smaller picture is converted to BGRA. A BGRA
// picture at least twice its drawn size is first reduced by the largest whole factor that keeps
// it at least that size (each block averaged), so that Qt's smooth scaling, which spreads its
// work over a thread pool, only reads the smaller picture.
//
// One thread uses a maker.
class LivePictureMaker {
 public:
  static constexpr const char* kSourceSizeKey = "SourceSize";

  // The picture of `frame` (of its `area` when given, else all of it; YUV frames are shown
  // whole), fitted within `limit`
  // when given. A null picture for an empty frame or area. Throws `MediaError` when the
  // conversion cannot be set up.
  QImage picture(const VideoFrame& frame, const std::optional<PixelRect>& area,
                 const std::optional<LivePictureSize>& limit);

 private:
  std::unique_ptr<Scaler> scaler_;
  std::vector<VideoFrame> halves_;   // the halved YUYV frames, used again for the next frame
  VideoFrame reduced_;               // the reduced BGRA frame, used again for the next frame
  std::vector<std::uint16_t> sums_;  // one output row's column sums while reducing
};

// The `area` of `frame` (BGRA) with each `factor` x `factor` block averaged into one pixel
// (rounded to nearest), into `reduced` (made anew when it has another size or is held
// elsewhere): area.width / factor by area.height / factor pixels; the columns and rows left
// over at the right and bottom are not read. `sums` is scratch space. `factor` is 2 to 16.
void reduceBgraFrame(const VideoFrame& frame, const PixelRect& area, int factor, VideoFrame& reduced,
                     std::vector<std::uint16_t>& sums);

// `frame` (YUYV) at half its width (rounded down to even) and half its height, each output
// pixel the average of a 2 x 2 block, into `half` (made anew when it has another size).
void halveYuyvFrame(const VideoFrame& frame, VideoFrame& half);

// The size at which a live picture was captured: the one it keeps in its text when it was
// scaled down, else its own.
QSize livePictureSourceSize(const QImage& picture);

}  // namespace vorna
