// The render pipeline's frames and what it holds for them: each frame it hands out is the
// drawer's picture converted, and nothing is painted over it until it is handed back; the
// source pictures in flight, counted by the readers that make them, stay within the budget in
// bytes, or one frame's when a frame's alone are more, however fast the planner is, and never
// more than the planned frame and the one being painted.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePipeline.hpp"
#include "export/ExportFramePlanner.hpp"
#include "export/ExportTestSupport.hpp"
#include "export/ExportVideoSettings.hpp"
#include "export/ExportVideoWriter.hpp"
#include "media/BgraToYuv420Converter.hpp"

namespace vorna {
namespace {

// The bytes of the pictures alive, the most ever alive at once, and those of the largest one.
struct LiveBytes {
  std::mutex mutex;
  std::size_t now = 0;
  std::size_t most = 0;
  std::size_t largest = 0;

  void add(std::size_t bytes) {
    std::lock_guard lock(mutex);
    now += bytes;
    most = std::max(most, now);
    largest = std::max(largest, bytes);
  }
  void remove(std::size_t bytes) {
    std::lock_guard lock(mutex);
    now -= bytes;
  }
};

// Makes a new opaque picture of the size asked for at every call, at once, a grey that changes
// with the time, and counts it alive until the last image sharing its pixels is gone.
class CountingReader : public ExportSourceReader {
 public:
  explicit CountingReader(LiveBytes& live) : live_(live) {}

  std::optional<ExportSourceFrame> frame(double t, const ExportDrawSize& drawSize) override {
    const QSize size = drawSize(16.0 / 9.0);
    const auto stride = static_cast<qsizetype>(size.width()) * 4;
    const auto bytes = static_cast<std::size_t>(stride * size.height());
    auto* pixels = static_cast<uchar*>(std::malloc(bytes));
    std::memset(pixels, 0x20 + static_cast<int>(t * 10) * 16, bytes);
    live_.add(bytes);
    struct Release {
      LiveBytes* live;
      std::size_t bytes;
      uchar* pixels;
    };
    const auto release = [](void* info) {
      auto* r = static_cast<Release*>(info);
      r->live->remove(r->bytes);
      std::free(r->pixels);
      delete r;
    };
    QImage image(pixels, size.width(), size.height(), stride, QImage::Format_RGB32, release,
                 new Release{&live_, bytes, pixels});
    return ExportSourceFrame{image, 16.0 / 9.0};
  }

 private:
  LiveBytes& live_;
};

// Whether two YUV 4:2:0 frames hold the same samples.
bool samePicture(const VideoFrame& a, const VideoFrame& b) {
  if (a.format() != PixelFormat::yuv420p || b.format() != a.format() || a.width() != b.width() ||
      a.height() != b.height())
    return false;
  for (int p = 0; p < 3; ++p) {
    const int w = p == 0 ? a.width() : a.width() / 2;
    const int h = p == 0 ? a.height() : a.height() / 2;
    for (int y = 0; y < h; ++y)
      if (std::memcmp(a.plane(p) + static_cast<std::ptrdiff_t>(y) * a.stride(p),
                      b.plane(p) + static_cast<std::ptrdiff_t>(y) * b.stride(p), static_cast<std::size_t>(w)) != 0)
        return false;
  }
  return true;
}

TEST(ExportFramePipeline, TheSourcePicturesOutStayWithinTheBudgetInBytes) {
  constexpr int kWidth = 1080;
  constexpr int kHeight = 1920;
  const struct {
    const char* what;
    std::size_t budget;
    std::size_t frames;  // the most frames' pictures alive at once
  } cases[] = {
      {"the default budget: the planned frame's pictures beside those painted at 1080 x 1920",
       ExportFramePipeline::kPictureBytes, 2},
      {"a budget smaller than one frame's pictures: one frame's at a time", 1, 1},
      {"room for many: the planned frame beside the one painted, no more", std::size_t{1} << 40, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExportRenderRequest request = test::makeRequest("/tmp/unused.mp4", 0.8, kWidth, kHeight, 10);
    LiveBytes live;
    ExportSourceReaders readers;
    readers.emplace(SourceID::source1, std::make_unique<CountingReader>(live));
    readers.emplace(SourceID::source2, std::make_unique<CountingReader>(live));
    const ExportFrameDrawer drawer(Size{kWidth, kHeight}, {}, request.timeline.duration,
                                   request.metadata.watermarkSettings, QImage());
    const ScalerSettings output =
        ExportVideoWriter::conversionSettings(exportVideoEncoderSettings(request.metadata.exportSettings));
    // Each frame as drawn and converted on its own, from readers of their own.
    LiveBytes elsewhere;
    ExportSourceReaders referenceReaders;
    referenceReaders.emplace(SourceID::source1, std::make_unique<CountingReader>(elsewhere));
    referenceReaders.emplace(SourceID::source2, std::make_unique<CountingReader>(elsewhere));
    ExportFramePlanner referencePlanner(request, Size{kWidth, kHeight}, referenceReaders);
    QImage referenceCanvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    BgraToYuv420Converter converter(output.matrix);
    std::size_t mostOut = 0;
    {
      ExportFramePipeline pipeline(request, readers, drawer, output, 10, 8, {}, c.budget);
      for (int i = 0; i < 8; ++i) {
        std::optional<VideoFrame> frame = pipeline.next();
        ASSERT_TRUE(frame) << "frame " << i;
        // Held while it is compared: nothing is painted over it meanwhile.
        drawer.draw(referenceCanvas, referencePlanner.plan(i / 10.0));
        VideoFrame drawn(PixelFormat::bgra, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
          std::memcpy(drawn.plane(0) + static_cast<std::ptrdiff_t>(y) * drawn.stride(0),
                      referenceCanvas.constScanLine(y), static_cast<std::size_t>(kWidth) * 4);
        VideoFrame expected(PixelFormat::yuv420p, kWidth, kHeight);
        converter.convert(drawn, expected);
        EXPECT_TRUE(samePicture(*frame, expected)) << "frame " << i;
        pipeline.recycle(std::move(*frame));
      }
      EXPECT_FALSE(pipeline.next());
      mostOut = pipeline.mostPictureBytes();
    }
    // Both slots show a picture of the same size in every frame.
    const std::size_t frame = 2 * live.largest;
    ASSERT_LE(2 * frame, ExportFramePipeline::kPictureBytes) << "two frames' pictures fit the default budget";
    EXPECT_EQ(live.now, 0u);
    EXPECT_LE(live.most, c.frames * frame) << "frame's pictures: " << frame;
    EXPECT_LE(mostOut, c.frames * frame);
  }
}

}  // namespace
}  // namespace vorna
