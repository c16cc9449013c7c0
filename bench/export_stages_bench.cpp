// links: vorna_export
// CPU of each stage of an export frame outside the encoder, on the two-source layout the
// export is measured on (a 1920 x 1080 screen fitted at the top over its blurred fill, a
// 1280 x 720 camera filling the slot below, 1080 x 1920 output): decoding and scaling each
// source from a real H.264 file, drawing the frame, converting it for the encoder. CPU is
// counted over the whole process, so decoder threads and Qt's pooled threads are included.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "export/ExportBlur.hpp"
#include "export/ExportFileSourceReader.hpp"
#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePlanner.hpp"
#include "export/ExportRenderer.hpp"
#include "export/ExportVideoSettings.hpp"
#include "export/ExportVideoWriter.hpp"
#include "media/BgraToYuv420Converter.hpp"
#include "media/Scaler.hpp"

namespace vorna {
namespace {

constexpr int kFps = 30;
constexpr double kSeconds = 10;

// A generated recording of the given size, made once per run.
std::filesystem::path recording(int width, int height) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vorna-stages-" + std::to_string(width) + "x" + std::to_string(height) + ".mp4");
  if (std::filesystem::exists(path)) return path;
  const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                              std::to_string(height) + ":rate=30 -t " + std::to_string(kSeconds) +
                              " -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p '" + path.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return path;
}

ExportRenderRequest makeRequest() {
  ExportRenderRequest request;
  request.timeline.duration = kSeconds;
  request.metadata.exportSettings = ExportSettings::defaultState();
  request.metadata.compositionState.source2Framing.fitMode = SourceFitMode::fill;
  return request;
}

ExportSourceReaders makeReaders() {
  ExportSourceReaders readers;
  const auto add = [&readers](SourceID id, int width, int height) {
    ExportSourceClip clip;
    clip.url = recording(width, height);
    clip.duration = kSeconds;
    clip.sourceAspectRatio = static_cast<double>(width) / height;
    readers.emplace(id, std::make_unique<ExportFileSourceReader>(std::vector<ExportSourceClip>{clip}));
  };
  add(SourceID::source1, 1920, 1080);
  add(SourceID::source2, 1280, 720);
  return readers;
}

const Size kCanvas{1080, 1920};

// Decoding alone: both sources read frame by frame through a whole recording.
void BM_ExportStage_Decode(benchmark::State& state) {
  ExportSourceClip screen;
  screen.url = recording(1920, 1080);
  screen.duration = kSeconds;
  ExportSourceClip camera = screen;
  camera.url = recording(1280, 720);
  ExportFileSourceReader screenReader({screen});
  ExportFileSourceReader cameraReader({camera});
  std::int64_t i = 0;
  for (auto _ : state) {
    const double t = static_cast<double>(i++) / kFps;
    benchmark::DoNotOptimize(screenReader.decodedFrame(t));
    benchmark::DoNotOptimize(cameraReader.decodedFrame(t));
  }
}
BENCHMARK(BM_ExportStage_Decode)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(static_cast<int>(kSeconds* kFps));

// Planning: laying out a frame and scaling both decoded sources to their drawn sizes.
void BM_ExportStage_PlanAndScale(benchmark::State& state) {
  const ExportRenderRequest request = makeRequest();
  ExportSourceReaders readers = makeReaders();
  ExportFramePlanner planner(request, kCanvas, readers);
  planner.plan(1);  // opens the decoders and decodes up to the picture: not timed
  for (auto _ : state) benchmark::DoNotOptimize(planner.plan(1));
}
BENCHMARK(BM_ExportStage_PlanAndScale)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Drawing: the frame painted from ready pictures.
void BM_ExportStage_Draw(benchmark::State& state) {
  const ExportRenderRequest request = makeRequest();
  ExportSourceReaders readers = makeReaders();
  ExportFramePlanner planner(request, kCanvas, readers);
  const ExportFrameContent content = planner.plan(1);
  const ExportFrameDrawer drawer(kCanvas, {}, request.timeline.duration, request.metadata.watermarkSettings,
                                 ExportRenderer().bundledWatermarkImage());
  QImage frame(1080, 1920, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) drawer.draw(frame, content);
}
BENCHMARK(BM_ExportStage_Draw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Parts of drawing the upper slot: the blurred fill's small copy, and the whole slot.
QImage screenPicture() {
  QImage image(1080, 608, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = qRgb((x * 3) & 255, (y * 5 + x) & 255, (x ^ y) & 255);
  }
  return image;
}

void BM_ExportStage_FillBlur(benchmark::State& state) {
  const QImage picture = screenPicture();
  for (auto _ : state) benchmark::DoNotOptimize(blurredForOutput(picture, QSize(2663, 1498), 18));
}
BENCHMARK(BM_ExportStage_FillBlur)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The upper slot as the drawer paints it (the backdrop by our own pass), and with QPainter
// alone (as the preview does), for comparison.
void fittedSlot(benchmark::State& state, bool ownPass) {
  const QImage picture = screenPicture();
  const Rect slot{{0, 0}, {1080, 1440}};
  SourceFraming framing = SourceFraming::defaultFor(SourceID::source1);
  framing.fitMode = SourceFitMode::fit;
  const SourceFramingGeometry geometry = SourceFramingGeometry::compute(slot, 16.0 / 9, framing, 1);
  QImage canvas(1080, 1920, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);
  for (auto _ : state) {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(QRectF(0, 0, 1080, 1440));
    drawExportSlotContent(painter, slot, geometry, framing, picture,
                          ownPass ? ExportSlotCanvas{&canvas, QRect(0, 0, 1080, 1440)} : ExportSlotCanvas{});
  }
}

void BM_ExportStage_FittedSlot(benchmark::State& state) { fittedSlot(state, true); }
BENCHMARK(BM_ExportStage_FittedSlot)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ExportStage_FittedSlotByQPainter(benchmark::State& state) { fittedSlot(state, false); }
BENCHMARK(BM_ExportStage_FittedSlotByQPainter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Conversion of the drawn BGRA canvas into the encoder's YUV frame, as the drawers do it, and
// by libswscale for comparison.
void BM_ExportStage_Convert(benchmark::State& state) {
  const ScalerSettings settings =
      ExportVideoWriter::conversionSettings(exportVideoEncoderSettings(ExportSettings::defaultState()));
  VideoFrame drawn(PixelFormat::bgra, settings.width, settings.height);
  drawn.fillBlack();
  VideoFrame out(settings.format, settings.width, settings.height);
  BgraToYuv420Converter converter(settings.matrix);
  for (auto _ : state) converter.convert(drawn, out);
}
BENCHMARK(BM_ExportStage_Convert)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ExportStage_ConvertBySwscale(benchmark::State& state) {
  const ScalerSettings settings =
      ExportVideoWriter::conversionSettings(exportVideoEncoderSettings(ExportSettings::defaultState()));
  VideoFrame drawn(PixelFormat::bgra, settings.width, settings.height);
  drawn.fillBlack();
  VideoFrame out(settings.format, settings.width, settings.height);
  Scaler scaler(settings);
  for (auto _ : state) scaler.convert(drawn, out);
}
BENCHMARK(BM_ExportStage_ConvertBySwscale)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace vorna
