#include "export/ExportFramePipeline.hpp"

#include <QImage>
#include <algorithm>

#include "export/ExportFramePlanner.hpp"
#include "export/ExportRendererError.hpp"
#include "media/MediaError.hpp"

namespace vorna {

namespace {
// Frames waiting between two stages.
constexpr std::size_t kStageDepth = 2;
}  // namespace

VideoFrame ExportFramePool::take() {
  {
    std::lock_guard lock(mutex_);
    if (!frames_.empty()) {
      VideoFrame frame = std::move(frames_.back());
      frames_.pop_back();
      return frame;
    }
  }
  VideoFrame frame;
  try {
    frame = VideoFrame(format_, width_, height_);
  } catch (const std::exception&) {
    throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
  }
  if (frame.empty() || frame.plane(0) == nullptr)
    throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
  return frame;
}

void ExportFramePool::give(VideoFrame frame) {
  if (frame.isShared()) return;
  std::lock_guard lock(mutex_);
  frames_.push_back(std::move(frame));
}

ExportFramePipeline::ExportFramePipeline(const ExportRenderRequest& request, ExportSourceReaders& readers,
                                         const ExportFrameDrawer& drawer, const ScalerSettings& output, int fps,
                                         std::int64_t frameCount, std::stop_token stop)
    : pool_(output.format, output.width, output.height), planned_(kStageDepth), drawn_(kStageDepth) {
  const double duration = request.timeline.duration;
  const int width = output.width;
  const int height = output.height;
  const Size canvas{static_cast<double>(width), static_cast<double>(height)};
  planner_ = std::thread([this, &request, &readers, canvas, duration, fps, frameCount, stop] {
    try {
      ExportFramePlanner planner(request, canvas, readers);
      for (std::int64_t i = 0; i < frameCount && !stop.stop_requested(); ++i) {
        const double t = std::min(duration, static_cast<double>(i) / fps);
        if (!planned_.push(planner.plan(t))) return;
      }
      planned_.close();
    } catch (...) {
      fail(std::current_exception());
    }
  });
  drawer_ = std::thread([this, &drawer, output] {
    try {
      // One canvas, drawn over for every frame; only the converted frames travel on.
      VideoFrame drawn;
      try {
        drawn = VideoFrame(PixelFormat::bgra, output.width, output.height);
      } catch (const std::exception&) {
        throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
      }
      if (drawn.empty() || drawn.plane(0) == nullptr)
        throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
      QImage canvas(drawn.plane(0), output.width, output.height, drawn.stride(0), QImage::Format_ARGB32_Premultiplied);
      Scaler conversion(output);
      while (std::optional<ExportFrameContent> content = planned_.pop()) {
        drawer.draw(canvas, *content);
        VideoFrame frame = pool_.take();
        try {
          conversion.convert(drawn, frame);
        } catch (const MediaError&) {
          throw ExportRendererError(ExportRendererError::writerFailed);
        }
        if (!drawn_.push(std::move(frame))) return;
      }
      drawn_.close();
    } catch (...) {
      fail(std::current_exception());
    }
  });
}

ExportFramePipeline::~ExportFramePipeline() { stop(); }

std::optional<VideoFrame> ExportFramePipeline::next() { return drawn_.pop(); }

void ExportFramePipeline::recycle(VideoFrame frame) { pool_.give(std::move(frame)); }

void ExportFramePipeline::stop() {
  planned_.abort();
  drawn_.abort();
  if (planner_.joinable()) planner_.join();
  if (drawer_.joinable()) drawer_.join();
}

void ExportFramePipeline::rethrowFailure() {
  stop();
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void ExportFramePipeline::fail(std::exception_ptr error) {
  {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(error);
  }
  planned_.abort();
  drawn_.abort();
}

}  // namespace vorna
