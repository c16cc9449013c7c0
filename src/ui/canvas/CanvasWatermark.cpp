/*
 * Holds the canvas's current watermark and a scaled copy of it for painting. update() decides
 * between the built-in mark and the custom file, and aspectRatio() and scaled() go by that
 * decision, so a changed file shows only after update() has run again.
 */
#include "ui/canvas/CanvasWatermark.hpp"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "export/ExportWatermark.hpp"

namespace vorna {

CanvasWatermark::CanvasWatermark() : builtIn_(bundledWatermarkImage()) {}

void CanvasWatermark::update(const std::optional<std::filesystem::path>& customURL) {
  if (!customURL) {
    // The custom image is dropped here, so the path must be forgotten too, or setting the same
    // file again would skip the read.
    readPath_.reset();
    custom_ = QImage();
    isCustom_ = false;
    return;
  }
  const QFileInfo info(QFile::decodeName(QByteArray(customURL->c_str())));
  const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
  // A missing file is remembered as size -1 with a null time, so it is tried once and not again
  // until it appears.
  const qint64 size = info.exists() ? info.size() : -1;
  if (readPath_ == customURL && modified == readModified_ && size == readSize_) return;
  readPath_ = customURL;
  readModified_ = modified;
  readSize_ = size;
  ++readCount_;
  // The export's rule: the custom image when it decodes, else the built-in mark.
  const QImage resolved = resolvedWatermarkImage(customURL, builtIn_);
  // Copies of a QImage share its cache key, so an equal key means the built-in mark came back.
  isCustom_ = !resolved.isNull() && resolved.cacheKey() != builtIn_.cacheKey();
  custom_ = isCustom_ ? resolved : QImage();
}

double CanvasWatermark::aspectRatio() const {
  if (!isCustom_) return kBuiltInWatermarkAspectRatio;
  return static_cast<double>(custom_.width()) / std::max(custom_.height(), 1);
}

const QImage& CanvasWatermark::scaled(QSize pixels) {
  const QImage& source = image();
  if (source.isNull() || pixels.isEmpty()) {
    scaled_ = QImage();
    scaledKey_ = 0;
    return scaled_;
  }
  if (source.cacheKey() != scaledKey_ || pixels != scaledSize_) {
    scaled_ = source.size() == pixels ? source : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaledKey_ = source.cacheKey();
    scaledSize_ = pixels;
  }
  return scaled_;
}

}  // namespace vorna
