#pragma once

// The watermark image of the canvas: the custom image file when it reads as an image, else
// the product's built-in mark, with the aspect ratio its frame is laid out by. A custom file
// is read once per path, modification time and size, never while painting; a file that is
// missing, unreadable or not an image gives the built-in mark and is not reported.
// Main thread only.

#include <QDateTime>
#include <QImage>
#include <filesystem>
#include <optional>

namespace vorna {

// The aspect ratio of the built-in mark as the layout takes it.
inline constexpr double kBuiltInWatermarkAspectRatio = 85.0 / 112.0;

class CanvasWatermark {
 public:
  CanvasWatermark();

  // Points the watermark at `customURL` (none: the built-in mark). Reads the file only when
  // its path, modification time or size differ from the last read.
  void update(const std::optional<std::filesystem::path>& customURL);

  const QImage& image() const { return isCustom_ ? custom_ : builtIn_; }
  bool isCustom() const { return isCustom_; }
  // Width over height with the height counted as at least 1 for a custom image; 85/112 for
  // the built-in mark.
  double aspectRatio() const;

  // The image smoothly scaled to `pixels`, kept until the image or the size change.
  const QImage& scaled(QSize pixels);

  int readCount() const { return readCount_; }

 private:
  QImage builtIn_;
  QImage custom_;
  bool isCustom_ = false;
  std::optional<std::filesystem::path> readPath_;
  QDateTime readModified_;
  qint64 readSize_ = -1;
  int readCount_ = 0;
  qint64 scaledKey_ = 0;
  QSize scaledSize_;
  QImage scaled_;
};

}  // namespace vorna
