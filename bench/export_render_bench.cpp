// links: vorna_export
// Speed of the export renderer on a full 1080 x 1920 canvas at 30 fps: two sources stacked
// 75 / 25 (a 16:9 screen fitted over its blurred fill on top, a 16:9 camera filled below), a
// pixelated shape and the watermark, encoded with the socialReady settings. Beside it, the
// same composition through FFmpeg's command-line tool (scale, blurred backdrop, stack, the
// same x264 preset, profile, bit rate and key-frame interval), from the same kind of inputs:
// synthetic pictures, so that neither side pays for decoding.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePlanner.hpp"
#include "export/ExportRenderer.hpp"
#include "export/ExportSourceReader.hpp"

namespace vorna {
namespace {

constexpr int kFrames = 90;
constexpr int kFps = 30;

// A picture with detail, so the encoder has real work.
QImage pattern(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgb((x * 3 + seed) & 255, (y * 5 + x) & 255, ((x ^ y) + seed * 7) & 255);
  }
  return image;
}

// Hands out a picture that moves a little every frame (as a recording would).
class MovingReader : public ExportSourceReader {
 public:
  explicit MovingReader(QImage base) : base_(std::move(base)) {}
  std::optional<ExportSourceFrame> frame(double t, const ExportDrawSize& drawSize) override {
    const double aspect = static_cast<double>(base_.width()) / base_.height();
    const QSize size = drawSize(aspect);
    QImage shown = base_.copy(static_cast<int>(t * 60) % 64, 0, base_.width() - 64, base_.height())
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return ExportSourceFrame{std::move(shown), aspect};
  }

 private:
  QImage base_;
};

class Readers : public ExportSourceReaderFactory {
 public:
  ExportSourceReaders makeSourceReaders(const ExportRenderRequest&) override {
    ExportSourceReaders readers;
    readers.emplace(SourceID::source1, std::make_unique<MovingReader>(pattern(1920 + 64, 1080, 1)));
    readers.emplace(SourceID::source2, std::make_unique<MovingReader>(pattern(1280 + 64, 720, 2)));
    return readers;
  }
};

ExportRenderRequest makeRequest(const std::filesystem::path& out) {
  ExportRenderRequest request;
  request.timeline.duration = static_cast<double>(kFrames) / kFps;
  request.metadata.exportSettings = ExportSettings::defaultState();
  request.metadata.compositionState.source2Framing.fitMode = SourceFitMode::fill;
  ShapeClip blur;
  blur.style = ShapeStyle::pixelated;
  blur.geometry = ShapeGeometry::frame({0.1, 0.1, 0.3, 0.1});
  blur.endTime = request.timeline.duration;
  request.timeline.shapeClips.push_back(blur);
  request.outputURL = out;
  return request;
}

void BM_ExportRenderer_StackedTwoSources(benchmark::State& state) {
  const auto out = std::filesystem::temp_directory_path() / "vorna-export-bench.mp4";
  const ExportRenderer renderer(std::make_shared<Readers>());
  const ExportRenderRequest request = makeRequest(out);
  for (auto _ : state) {
    renderer.render(request, nullptr, {});
    std::filesystem::remove(out);  // an export never replaces a file: make room for the next
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
  std::filesystem::remove(out);
}
BENCHMARK(BM_ExportRenderer_StackedTwoSources)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One stage alone: laying out and drawing a frame (the pictures come ready).
void BM_ExportFrameDrawing_StackedTwoSources(benchmark::State& state) {
  const ExportRenderRequest request = makeRequest("/tmp/unused.mp4");
  Readers factory;
  ExportSourceReaders readers = factory.makeSourceReaders(request);
  const Size canvas{1080, 1920};
  ExportFramePlanner planner(request, canvas, readers);
  const ExportFrameDrawer drawer(canvas, request.timeline.shapeClips, request.timeline.duration,
                                 request.metadata.watermarkSettings, ExportRenderer().bundledWatermarkImage());
  const ExportFrameContent content = planner.plan(0.5);
  QImage frame(1080, 1920, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) drawer.draw(frame, content);
}
BENCHMARK(BM_ExportFrameDrawing_StackedTwoSources)->Unit(benchmark::kMillisecond);

// The same work through the ffmpeg tool, timed around the whole command.
void BM_FFmpegTool_StackedTwoSources(benchmark::State& state) {
  const auto out = std::filesystem::temp_directory_path() / "vorna-export-bench-ffmpeg.mp4";
  const std::string graph =
      "[0:v]split[s][b];"
      "[b]scale=1123:1440,gblur=sigma=18,crop=1080:1440,colorchannelmixer=rr=0.43:gg=0.43:bb=0.43[bg];"
      "[s]scale=1080:608[fg];[bg][fg]overlay=0:0[top];"
      "[1:v]scale=1080:608,crop=1080:480[bottom];"
      "[top][bottom]vstack,format=yuv420p[v]";
  const std::string command =
      "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i testsrc2=size=1280x720:rate=30"
      " -filter_complex '" +
      graph + "' -map '[v]' -frames:v " + std::to_string(kFrames) +
      " -c:v libx264 -preset medium -profile:v high -b:v 8M -g 15"
      " -color_primaries bt709 -color_trc bt709 -colorspace bt709 '" +
      out.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
  std::filesystem::remove(out);
}
BENCHMARK(BM_FFmpegTool_StackedTwoSources)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace vorna
