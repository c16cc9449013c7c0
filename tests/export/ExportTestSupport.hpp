#pragma once

// Shared helpers of the export tests: requests for small canvases and source readers that
// hand out fixed pictures.

#include <QColor>
#include <QImage>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "document/TimelineAction.hpp"
#include "export/ExportRenderRequest.hpp"
#include "export/ExportSourceReader.hpp"

namespace vorna::test {

inline ExportRenderRequest makeRequest(const std::filesystem::path& output, double duration, int width = 108,
                                       int height = 192, int fps = 10) {
  ExportRenderRequest request;
  request.timeline.duration = duration;
  request.metadata.exportSettings.resolutionWidth = width;
  request.metadata.exportSettings.resolutionHeight = height;
  request.metadata.exportSettings.framesPerSecond = fps;
  request.metadata.watermarkSettings.isVisible = false;
  request.isAudioMuted = true;
  request.outputURL = output;
  return request;
}

inline QImage solidImage(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// A reader that shows one picture at every time, and records the sizes it was asked for.
class FixedImageReader : public ExportSourceReader {
 public:
  FixedImageReader(QImage image, double aspect, std::vector<QSize>* requested = nullptr)
      : image_(std::move(image)), aspect_(aspect), requested_(requested) {}

  std::optional<ExportSourceFrame> frame(double, const ExportDrawSize& drawSize) override {
    if (requested_) requested_->push_back(drawSize(aspect_));
    if (image_.isNull()) return std::nullopt;
    return ExportSourceFrame{image_, aspect_};
  }

 private:
  QImage image_;
  double aspect_;
  std::vector<QSize>* requested_;
};

// Readers for the slots given; a null image gives a reader that never has a picture.
class FixedImageReaderFactory : public ExportSourceReaderFactory {
 public:
  explicit FixedImageReaderFactory(std::map<SourceID, QImage> images) : images_(std::move(images)) {}

  ExportSourceReaders makeSourceReaders(const ExportRenderRequest&) override {
    ExportSourceReaders readers;
    for (const auto& [slot, image] : images_) {
      const double aspect = image.isNull() ? 1.0 : static_cast<double>(image.width()) / image.height();
      readers.emplace(slot, std::make_unique<FixedImageReader>(image, aspect));
    }
    return readers;
  }

 private:
  std::map<SourceID, QImage> images_;
};

inline TimelineAction layoutAction(double t, const CompositionState& composition) {
  return TimelineAction{Uuid::random(), t, TimelineActionType::layout(composition)};
}

}  // namespace vorna::test
