#include "export/ExportFramePipeline.hpp"

#include <QImage>
#include <algorithm>

#include "export/ExportFramePlanner.hpp"
#include "export/ExportRendererError.hpp"
#include "media/BgraToYuv420Converter.hpp"
#include "media/MediaError.hpp"
#include "media/ThreadName.hpp"

namespace vorna {

namespace {

// Planned frames waiting for a drawer.
constexpr std::size_t kPlannedDepth = 2;

// Drawer threads: drawing and converting a 1080 x 1920 frame takes about as long as the
// encoder spends on it, so one drawer alone holds the encoder back whenever the machine is
// busy; a few keep it fed. Never more than the cores beside the planner.
int drawerCount() {
  constexpr unsigned kMost = 2;
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1U, 1U, kMost));
}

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
    : pool_(output.format, output.width, output.height),
      planned_(kPlannedDepth),
      // Each drawer may finish one frame ahead of those still being drawn.
      drawn_(static_cast<std::size_t>(drawerCount() + 1)),
      drawersLeft_(drawerCount()) {
  const double duration = request.timeline.duration;
  const int width = output.width;
  const int height = output.height;
  const Size canvas{static_cast<double>(width), static_cast<double>(height)};
  planner_ = std::thread([this, &request, &readers, canvas, duration, fps, frameCount, stop] {
    nameCurrentThread("export-plan");
    try {
      ExportFramePlanner planner(request, canvas, readers, ExportReaderCalls::sideBySide);
      for (std::int64_t i = 0; i < frameCount && !stop.stop_requested(); ++i) {
        const double t = std::min(duration, static_cast<double>(i) / fps);
        if (!planned_.push(PlannedFrame{i, planner.plan(t)})) return;
      }
      planned_.close();
    } catch (...) {
      fail(std::current_exception());
    }
  });
  const int drawers = drawersLeft_.load();
  drawers_.reserve(static_cast<std::size_t>(drawers));
  for (int i = 0; i < drawers; ++i) drawers_.emplace_back([this, &drawer, output] { draw(drawer, output); });
}

void ExportFramePipeline::draw(const ExportFrameDrawer& drawer, const ScalerSettings& output) {
  nameCurrentThread("export-draw");
  try {
    // One canvas per drawer, drawn over for every frame; only the converted frames travel on.
    VideoFrame drawn;
    try {
      drawn = VideoFrame(PixelFormat::bgra, output.width, output.height);
    } catch (const std::exception&) {
      throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
    }
    if (drawn.empty() || drawn.plane(0) == nullptr)
      throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
    QImage canvas(drawn.plane(0), output.width, output.height, drawn.stride(0), QImage::Format_ARGB32_Premultiplied);
    // The encoder's usual layout has a converter of its own, several times faster than
    // libswscale's general one; any other goes through the scaler.
    std::optional<BgraToYuv420Converter> direct;
    if (BgraToYuv420Converter::supports(PixelFormat::bgra, output.format, output.width, output.height) &&
        output.fit == ScaleFit::stretch && !output.contentArea)
      direct.emplace(output.matrix);
    Scaler conversion(output);
    while (std::optional<PlannedFrame> planned = planned_.pop()) {
      drawer.draw(canvas, planned->content);
      VideoFrame frame = pool_.take();
      try {
        if (direct) {
          direct->convert(drawn, frame);
        } else {
          conversion.convert(drawn, frame);
        }
      } catch (const MediaError&) {
        throw ExportRendererError(ExportRendererError::writerFailed);
      }
      if (!drawn_.put(planned->index, std::move(frame))) return;
    }
    // The last drawer to run out of planned frames ends the stream.
    if (drawersLeft_.fetch_sub(1) == 1) drawn_.close();
  } catch (...) {
    fail(std::current_exception());
  }
}

ExportFramePipeline::~ExportFramePipeline() { stop(); }

std::optional<VideoFrame> ExportFramePipeline::next() { return drawn_.take(); }

void ExportFramePipeline::recycle(VideoFrame frame) { pool_.give(std::move(frame)); }

void ExportFramePipeline::stop() {
  planned_.abort();
  drawn_.abort();
  if (planner_.joinable()) planner_.join();
  for (std::thread& drawer : drawers_)
    if (drawer.joinable()) drawer.join();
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
