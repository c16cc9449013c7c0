#include "export/ExportRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePlanner.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportStageQueue.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "export/ExportVideoSettings.hpp"
#include "export/ExportVideoWriter.hpp"
#include "export/ExportWatermark.hpp"
#include "media/MediaError.hpp"

namespace vorna {

namespace {

// Frames waiting between two stages of the pipeline.
constexpr std::size_t kStageDepth = 2;

void throwIfCancelled(const std::stop_token& stop) {
  if (stop.stop_requested()) throw ExportCancelledError();
}

// Removes the hidden rendering file when the render leaves, whatever the way out; after a
// successful render the file has already been moved into place.
class RenderingFileCleanup {
 public:
  explicit RenderingFileCleanup(std::filesystem::path path) : path_(std::move(path)) {}
  ~RenderingFileCleanup() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  RenderingFileCleanup(const RenderingFileCleanup&) = delete;
  RenderingFileCleanup& operator=(const RenderingFileCleanup&) = delete;

 private:
  std::filesystem::path path_;
};

// Drawn BGRA frames go back here once they are encoded, so that a render reuses a handful of
// frame buffers instead of allocating one per frame.
class FramePool {
 public:
  FramePool(int width, int height) : width_(width), height_(height) {}

  VideoFrame take() {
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
      frame = VideoFrame(PixelFormat::bgra, width_, height_);
    } catch (const std::exception&) {
      throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
    }
    if (frame.empty() || frame.plane(0) == nullptr)
      throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
    return frame;
  }

  void give(VideoFrame frame) {
    if (frame.isShared()) return;
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
  }

 private:
  const int width_;
  const int height_;
  std::mutex mutex_;
  std::vector<VideoFrame> frames_;  // guarded by mutex_
};

// The three stages of one render's frame loop. The planner thread lays out each frame and
// decodes its source pictures, the drawer thread paints it, and the calling thread encodes
// it. The first failure of any stage stops the others and is rethrown on the calling thread.
class FramePipeline {
 public:
  FramePipeline(const ExportRenderRequest& request, ExportSourceReaders& readers, const ExportFrameDrawer& drawer,
                int width, int height, int fps, std::int64_t frameCount, std::stop_token stop)
      : pool_(width, height) {
    const double duration = request.timeline.duration;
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
    drawer_ = std::thread([this, &drawer, width, height] {
      try {
        while (std::optional<ExportFrameContent> content = planned_.pop()) {
          VideoFrame frame = pool_.take();
          QImage canvas(frame.plane(0), width, height, frame.stride(0), QImage::Format_ARGB32_Premultiplied);
          drawer.draw(canvas, *content);
          if (!drawn_.push(std::move(frame))) return;
        }
        drawn_.close();
      } catch (...) {
        fail(std::current_exception());
      }
    });
  }

  ~FramePipeline() { stop(); }
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // The next drawn frame, in order. None when the stages ended early: then `rethrowFailure`
  // tells why.
  std::optional<VideoFrame> next() { return drawn_.pop(); }

  void recycle(VideoFrame frame) { pool_.give(std::move(frame)); }

  // Stops both stages and waits for them.
  void stop() {
    planned_.abort();
    drawn_.abort();
    if (planner_.joinable()) planner_.join();
    if (drawer_.joinable()) drawer_.join();
  }

  void rethrowFailure() {
    stop();
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void fail(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::move(error);
    }
    planned_.abort();
    drawn_.abort();
  }

  FramePool pool_;
  ExportStageQueue<ExportFrameContent> planned_{kStageDepth};
  ExportStageQueue<VideoFrame> drawn_{kStageDepth};
  std::mutex mutex_;
  std::exception_ptr failure_;  // guarded by mutex_
  // Last, so they are started after and stopped before everything they use.
  std::thread planner_;
  std::thread drawer_;
};

std::int64_t frameCountOf(double duration, int fps) {
  const double frames = std::ceil(duration * fps);
  // Far beyond any recording; only keeps the conversion defined for a damaged document.
  constexpr double kLargest = 1e15;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::min(frames, kLargest)));
}

}  // namespace

ExportRenderer::ExportRenderer(std::shared_ptr<ExportSourceReaderFactory> readers)
    : readerFactory_(std::move(readers)), bundledWatermark_(vorna::bundledWatermarkImage()) {}

void ExportRenderer::render(const ExportRenderRequest& request, const ExportProgress& progress,
                            std::stop_token stop) const {
  throwIfCancelled(stop);
  const double duration = request.timeline.duration;
  if (!(duration > 0)) throw ExportRendererError(ExportRendererError::emptyTimeline);

  const ExportSettings& settings = request.metadata.exportSettings;
  const int fps = exportFramesPerSecond(settings);
  const std::int64_t frameCount = frameCountOf(duration, fps);
  const VideoEncoderSettings encoderSettings = exportVideoEncoderSettings(settings);
  const int width = encoderSettings.width;
  const int height = encoderSettings.height;

  ExportSourceReaders readers;
  if (readerFactory_) readers = readerFactory_->makeSourceReaders(request);
  const QImage watermark = resolvedWatermarkImage(request.customWatermarkURL, bundledWatermark_);
  const std::filesystem::path renderingURL = exportTemporaryURL(request.outputURL, "-rendering");

  if (progress) progress(0, frameCount);

  RenderingFileCleanup cleanup(renderingURL);
  std::optional<ExportVideoWriter> writer;
  try {
    writer.emplace(renderingURL, encoderSettings);
  } catch (const MediaError&) {
    throw ExportRendererError(ExportRendererError::couldNotCreateWriter);
  }

  const ExportFrameDrawer drawer(Size{static_cast<double>(width), static_cast<double>(height)},
                                 request.timeline.shapeClips, duration, request.metadata.watermarkSettings, watermark);
  {
    FramePipeline pipeline(request, readers, drawer, width, height, fps, frameCount, stop);
    for (std::int64_t i = 0; i < frameCount; ++i) {
      if (stop.stop_requested()) {
        pipeline.stop();
        throw ExportCancelledError();
      }
      std::optional<VideoFrame> frame = pipeline.next();
      if (!frame) {
        pipeline.rethrowFailure();
        throwIfCancelled(stop);
        throw ExportRendererError(ExportRendererError::writerFailed);
      }
      try {
        writer->append(*frame, exportPresentationTime(i, fps));
      } catch (const MediaError&) {
        pipeline.stop();
        throw ExportRendererError(ExportRendererError::writerFailed);
      }
      pipeline.recycle(std::move(*frame));
      if (progress) progress(i + 1, frameCount);
    }
  }

  readers.clear();
  try {
    writer->finish();
  } catch (const MediaError&) {
    throw ExportRendererError(ExportRendererError::writerFailed);
  }
  writer.reset();
  muxAudio(renderingURL, request);
}

void ExportRenderer::muxAudio(const std::filesystem::path& renderedURL, const ExportRenderRequest& request) const {
  // The video without an audio track: the rendered file itself becomes the output. The
  // rename replaces an earlier file at the output in one step, so a failed move leaves it.
  std::filesystem::rename(renderedURL, request.outputURL);
}

}  // namespace vorna
