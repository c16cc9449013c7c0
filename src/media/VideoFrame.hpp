#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "media/PixelFormat.hpp"

namespace vorna {

// One picture with its timestamp, in memory that the frame owns.
//
// Copies share their pixels (like reference-counted frames elsewhere): copying is cheap, so a
// frame can be handed to several consumers. Write pixels only into a frame you have just made
// and not yet handed on. A frame may be empty (width or height 0); it then has no pixels.
// Rows are padded so every row starts on a 64-byte boundary.
class VideoFrame {
 public:
  VideoFrame() = default;
  // A frame of the given layout and size with uninitialised pixels.
  VideoFrame(PixelFormat format, int width, int height, std::int64_t timestamp = 0);

  // A frame of another layout whose planes lie within the pixels of `packed`, a frame of one
  // plane (which it shares, as a copy would): plane i starts `offsets[i]` bytes into them, with
  // rows `strides[i]` bytes apart. For a picture converted where it lies. Throws MediaError
  // when `packed` has more than one plane or a plane would reach past its rows.
  static VideoFrame within(const VideoFrame& packed, PixelFormat format, int width, int height,
                           const std::array<std::size_t, 4>& offsets, const std::array<int, 4>& strides);

  PixelFormat format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }

  // Microseconds on the media clock (`MediaClock`) unless the producer says otherwise.
  std::int64_t timestamp() const { return timestamp_; }
  void setTimestamp(std::int64_t timestamp) { timestamp_ = timestamp; }

  // The matrix a YUV frame's pixels were made with, when its producer knows it (cameras
  // deliver BT.601). Empty: converters use their own default. Meaningless for RGB frames.
  std::optional<ColorMatrix> colorMatrix() const { return colorMatrix_; }
  void setColorMatrix(std::optional<ColorMatrix> matrix) { colorMatrix_ = matrix; }

  int planeCount() const { return planeCount_; }
  std::uint8_t* plane(int index) { return pixels_ ? pixels_.get() + offsets_[index] : nullptr; }
  const std::uint8_t* plane(int index) const { return pixels_ ? pixels_.get() + offsets_[index] : nullptr; }
  int stride(int index) const { return strides_[index]; }

  // True when another frame shares these pixels.
  bool isShared() const { return pixels_.use_count() > 1; }

  // Paints the whole frame black (opaque for formats with alpha).
  void fillBlack();

 private:
  PixelFormat format_ = PixelFormat::bgra;
  int width_ = 0;
  int height_ = 0;
  std::int64_t timestamp_ = 0;
  std::optional<ColorMatrix> colorMatrix_;
  int planeCount_ = 0;
  std::array<std::size_t, 4> offsets_{};
  std::array<int, 4> strides_{};
  std::shared_ptr<std::uint8_t> pixels_;
};

}  // namespace vorna
