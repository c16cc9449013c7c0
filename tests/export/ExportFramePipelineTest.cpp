// The source pictures in flight in the render pipeline, counted by the readers that make them:
// within the pipeline's budget in bytes, or one frame's when a frame's alone are more, however
// fast the planner is; and never more than the planned frame and the one being painted.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePipeline.hpp"
#include "export/ExportTestSupport.hpp"
#include "export/ExportVideoSettings.hpp"
#include "export/ExportVideoWriter.hpp"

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

// Makes a new opaque picture of the size asked for at every call, at once, and counts it alive
// until the last image sharing its pixels is gone.
class CountingReader : public ExportSourceReader {
 public:
  explicit CountingReader(LiveBytes& live) : live_(live) {}

  std::optional<ExportSourceFrame> frame(double, const ExportDrawSize& drawSize) override {
    const QSize size = drawSize(16.0 / 9.0);
    const auto stride = static_cast<qsizetype>(size.width()) * 4;
    const auto bytes = static_cast<std::size_t>(stride * size.height());
    auto* pixels = static_cast<uchar*>(std::malloc(bytes));
    std::memset(pixels, 0x80, bytes);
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

TEST(ExportFramePipeline, TheSourcePicturesOutStayWithinTheBudgetInBytes) {
  constexpr int kWidth = 1080;
  constexpr int kHeight = 1920;
  const struct {
    const char* what;
    std::size_t budget;
    std::size_t frames;  // the most frames' pictures alive at once
  } cases[] = {
      {"the default budget, less than two frames' pictures at 1080 x 1920", ExportFramePipeline::kPictureBytes, 1},
      {"a budget smaller than one frame's pictures: one frame's at a time", 1, 1},
      {"room for many: the planned frame beside the one painted, no more", std::size_t{1} << 40, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExportRenderRequest request = test::makeRequest("/tmp/unused.mp4", 1.2, kWidth, kHeight, 10);
    LiveBytes live;
    ExportSourceReaders readers;
    readers.emplace(SourceID::source1, std::make_unique<CountingReader>(live));
    readers.emplace(SourceID::source2, std::make_unique<CountingReader>(live));
    const ExportFrameDrawer drawer(Size{kWidth, kHeight}, {}, request.timeline.duration,
                                   request.metadata.watermarkSettings, QImage());
    const ScalerSettings output =
        ExportVideoWriter::conversionSettings(exportVideoEncoderSettings(request.metadata.exportSettings));
    std::size_t mostOut = 0;
    {
      ExportFramePipeline pipeline(request, readers, drawer, output, 10, 12, {}, c.budget);
      for (int i = 0; i < 12; ++i) {
        std::optional<VideoFrame> frame = pipeline.next();
        ASSERT_TRUE(frame) << "frame " << i;
        pipeline.recycle(std::move(*frame));
      }
      EXPECT_FALSE(pipeline.next());
      mostOut = pipeline.mostPictureBytes();
    }
    // Both slots show a picture of the same size in every frame.
    const std::size_t frame = 2 * live.largest;
    ASSERT_GT(2 * frame, ExportFramePipeline::kPictureBytes) << "two frames' pictures would fit the default budget";
    EXPECT_EQ(live.now, 0u);
    EXPECT_LE(live.most, c.frames * frame) << "frame's pictures: " << frame;
    EXPECT_LE(mostOut, c.frames * frame);
  }
}

}  // namespace
}  // namespace vorna
