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

// Planned frames waiting for a drawer. Each holds its sources' scaled pictures (two 1080 x
// 608 BGRA pictures for a stacked frame), so every frame queued here costs a few megabytes;
// one is enough for the drawer to find its next frame ready.
constexpr std::size_t kPlannedDepth = 1;

// Rows painted and converted at a time: a band of a 2160-wide frame is half a megabyte, which
// stays in the processor's cache between its painting and its conversion, and a few dozen
// bands a frame keep the painting's own cost per band small.
constexpr int kBandRows = 64;

std::size_t picturesBytes(const ExportFrameContent& content) {
  std::size_t bytes = 0;
  for (const auto& [slot, picture] : content.pictures) bytes += static_cast<std::size_t>(picture.image.sizeInBytes());
  return bytes;
}

// Drawer threads. Drawing and converting a 1080 x 1920 frame takes a tenth of what the
// encoder spends on it, so one drawer keeps the encoder fed, busy machine or not; each
// further drawer would add a canvas (8 MB), the frames it holds and its share of the cores
// taken from the encoder's threads.
int drawerCount() {
  constexpr unsigned kMost = 1;
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1U, 1U, kMost));
}

}  // namespace

std::optional<VideoFrame> ExportFramePool::take() {
  {
    std::unique_lock lock(mutex_);
    returned_.wait(lock, [this] { return aborted_ || !frames_.empty() || out_ < most_; });
    if (aborted_) return std::nullopt;
    if (!frames_.empty()) {
      VideoFrame frame = std::move(frames_.back());
      frames_.pop_back();
      ++out_;
      return frame;
    }
    ++out_;
  }
  VideoFrame frame;
  try {
    frame = VideoFrame(format_, width_, height_);
  } catch (const std::exception&) {
    frame = VideoFrame();
  }
  if (frame.empty() || frame.plane(0) == nullptr) {
    give(VideoFrame());
    throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
  }
  return frame;
}

void ExportFramePool::give(VideoFrame frame) {
  {
    std::lock_guard lock(mutex_);
    if (out_ > 0) --out_;
    if (!frame.empty() && !frame.isShared()) frames_.push_back(std::move(frame));
  }
  returned_.notify_one();
}

void ExportFramePool::abort() {
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
  }
  returned_.notify_all();
}

ExportFramePipeline::ExportFramePipeline(const ExportRenderRequest& request, ExportSourceReaders& readers,
                                         const ExportFrameDrawer& drawer, const ScalerSettings& output, int fps,
                                         std::int64_t frameCount, std::stop_token stop, std::size_t pictureBytes)
    // For layouts the scaler converts: as many frame buffers as drawers. While the encoder
    // works on one, a drawer draws the next frame on its canvas and converts it once the
    // encoder hands the buffer back.
    : pool_(output.format, output.width, output.height, static_cast<std::size_t>(drawerCount())),
      pictureBytes_(pictureBytes),
      planned_(kPlannedDepth),
      // A drawer finishes the frame the encoder takes next while the encoder works on one.
      drawn_(static_cast<std::size_t>(drawerCount())),
      drawersLeft_(drawerCount()) {
  const double duration = request.timeline.duration;
  const int width = output.width;
  const int height = output.height;
  const Size canvas{static_cast<double>(width), static_cast<double>(height)};
  planner_ = std::thread([this, &request, &readers, canvas, duration, fps, frameCount, stop] {
    nameCurrentThread("export-plan");
    try {
      ExportFramePlanner planner(request, canvas, readers, ExportReaderCalls::sideBySide);
      // The bytes of the last frame's pictures: what the next one's are expected to take.
      std::size_t expected = 0;
      for (std::int64_t i = 0; i < frameCount && !stop.stop_requested(); ++i) {
        const double t = std::min(duration, static_cast<double>(i) / fps);
        // Decoded while the drawer still paints the frames before (the decoders hold their
        // pictures either way), scaled only once there is room for the scaled pictures: made
        // ahead, they would wait in memory.
        std::optional<ExportFrameContent> content =
            planner.plan(t, [&] { return planned_.waitForRoom() && pictureBytes_.waitForRoom(expected); });
        if (!content) return;
        expected = picturesBytes(*content);
        ExportByteBudget::Share share = pictureBytes_.take(expected);
        if (!planned_.push(PlannedFrame{i, std::move(share), std::move(*content)})) return;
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
    // One canvas per drawer, drawn over for every frame.
    const auto makeCanvas = [&output] {
      VideoFrame made;
      try {
        made = VideoFrame(PixelFormat::bgra, output.width, output.height);
      } catch (const std::exception&) {
        throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
      }
      if (made.empty() || made.plane(0) == nullptr)
        throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
      return made;
    };
    const auto imageOf = [&output](VideoFrame& frame) {
      return QImage(frame.plane(0), output.width, output.height, frame.stride(0), QImage::Format_ARGB32_Premultiplied);
    };
    // The whole canvas, made when a frame first needs it (see below).
    VideoFrame drawn;
    QImage canvas;
    // The encoder's usual layout has a converter of its own, several times faster than
    // libswscale's general one. It takes the frame a band of rows at a time as the drawer paints
    // them, into a frame buffer of the pool: the only whole picture held is the encoder's
    // (4:2:0, three eighths of the BGRA canvas's bytes), and each band is converted while it is
    // still in the processor's cache. A frame whose shapes blur what lies beneath them needs its
    // whole canvas painted first: the canvas is converted where it lies and then travels on to
    // the encoder itself. Any other layout goes through the scaler, from the canvas into a
    // buffer of the pool.
    std::optional<BgraToYuv420Converter> direct;
    if (BgraToYuv420Converter::supports(PixelFormat::bgra, output.format, output.width, output.height) &&
        output.fit == ScaleFit::stretch && !output.contentArea)
      direct.emplace(output.matrix);
    QImage band;
    ExportBackdropBlurs blurs;
    Scaler conversion(output);
    while (std::optional<PlannedFrame> planned = planned_.pop()) {
      const std::int64_t index = planned->index;
      if (direct && drawer.drawsInBands(planned->content)) {
        // The backdrops first: they need no frame buffer, which the encoder may still hold.
        blurs.clear();
        drawer.prepareBands(planned->content, blurs);
        if (!drawn_.waitForTurn(index)) return;
        std::optional<VideoFrame> taken = pool_.take();
        if (!taken) return;
        VideoFrame frame = std::move(*taken);
        if (band.isNull()) {
          band = QImage(output.width, std::min(kBandRows, output.height), QImage::Format_ARGB32_Premultiplied);
          if (band.isNull()) throw ExportRendererError(ExportRendererError::couldNotCreatePixelBuffer);
        }
        drawInBands(drawer, planned->content, band, blurs, *direct, frame);
        planned.reset();
        if (!drawn_.put(index, std::move(frame))) return;
        continue;
      }
      if (drawn.empty()) {
        drawn = makeCanvas();
        canvas = imageOf(drawn);
      }
      const bool inPlace = direct && BgraToYuv420Converter::supportsInPlace(drawn);
      drawer.draw(canvas, planned->content);
      // The sources' pictures go back to their readers now, not after the frame has waited
      // for its turn at the encoder.
      planned.reset();
      if (!drawn_.waitForTurn(index)) return;
      if (inPlace) {
        VideoFrame frame = direct->convertInPlace(drawn);
        const std::uint8_t* pixels = drawn.plane(0);
        {
          std::lock_guard lock(mutex_);
          canvasesOut_.insert(pixels);
        }
        if (!drawn_.put(index, std::move(frame))) return;
        // Painted over once the encoder has handed the frame back (it copies a frame as it takes
        // it); pixels that something else still holds are left to it.
        {
          std::unique_lock lock(mutex_);
          canvasReturned_.wait(lock, [&] { return stopped_ || !canvasesOut_.contains(pixels); });
          if (stopped_) return;
        }
        if (drawn.isShared()) {
          drawn = makeCanvas();
          canvas = imageOf(drawn);
        }
        continue;
      }
      // The frame buffer is taken once the frame may be handed on: a converted frame that
      // waited for the encoder would only hold one more buffer.
      std::optional<VideoFrame> taken = pool_.take();
      if (!taken) return;
      VideoFrame frame = std::move(*taken);
      try {
        if (direct) {
          direct->convert(drawn, frame);
        } else {
          conversion.convert(drawn, frame);
        }
      } catch (const MediaError&) {
        throw ExportRendererError(ExportRendererError::writerFailed);
      }
      if (!drawn_.put(index, std::move(frame))) return;
    }
    // The last drawer to run out of planned frames ends the stream.
    if (drawersLeft_.fetch_sub(1) == 1) drawn_.close();
  } catch (...) {
    fail(std::current_exception());
  }
}

void ExportFramePipeline::drawInBands(const ExportFrameDrawer& drawer, const ExportFrameContent& content, QImage& band,
                                      ExportBackdropBlurs& blurs, BgraToYuv420Converter& converter, VideoFrame& frame) {
  const int height = frame.height();
  int top = 0;
  int rows = 0;  // of the band painted last, from `top` on
  try {
    converter.convertRows(frame, [&](int y) {
      if (y >= top + rows) {
        top = y;
        rows = std::min(band.height(), height - top);
        // The band's pixels, as many rows as are left (the last band may be shorter).
        QImage part(band.bits(), band.width(), rows, band.bytesPerLine(), band.format());
        drawer.drawBand(part, top, content, blurs);
      }
      return band.constScanLine(y - top);
    });
  } catch (const MediaError&) {
    throw ExportRendererError(ExportRendererError::writerFailed);
  }
  blurs.clear();
}

ExportFramePipeline::~ExportFramePipeline() { stop(); }

std::optional<VideoFrame> ExportFramePipeline::next() { return drawn_.take(); }

void ExportFramePipeline::recycle(VideoFrame frame) {
  const std::uint8_t* pixels = frame.plane(0);
  bool canvas = false;
  {
    std::lock_guard lock(mutex_);
    canvas = canvasesOut_.contains(pixels);
  }
  if (!canvas) {
    pool_.give(std::move(frame));
    return;
  }
  // Let go of before the drawer is told, so that it finds its canvas held by nobody else.
  frame = VideoFrame();
  {
    std::lock_guard lock(mutex_);
    canvasesOut_.erase(pixels);
  }
  canvasReturned_.notify_all();
}

void ExportFramePipeline::abortStages() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  canvasReturned_.notify_all();
  pictureBytes_.abort();
  planned_.abort();
  drawn_.abort();
  pool_.abort();
}

void ExportFramePipeline::stop() {
  abortStages();
  if (planner_.joinable()) planner_.join();
  for (PaintingThread& drawer : drawers_) drawer.join();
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
  abortStages();
}

}  // namespace vorna
