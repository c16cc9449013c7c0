// links: vorna_ui_canvas
// Cost of one repaint of the preview canvas at 540 x 960 and 1080 x 1920: stacked 75/25, a
// 1920 x 1080 display fitted at the top over its blurred backdrop, a 1280 x 720 camera
// filled below, guides and the watermark. Every paint gets a new live frame for both slots
// (the 15 fps case): the cost of scaling and placing new pictures, not of a cached blit.
// Once plain, once under the record countdown's blur. Goal: under 8 ms at 540 x 960.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "ui/canvas/PreviewCanvasView.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "canvas_paint_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A picture with some structure, so scaling and blurring do real work.
QImage picture(QSize size, QColor a, QColor b) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, a);
  gradient.setColorAt(1, b);
  p.fillRect(image.rect(), gradient);
  p.setPen(Qt::white);
  for (int x = 0; x < size.width(); x += 64) p.drawLine(x, 0, x, size.height());
  return image;
}

PreviewCanvasInputs sceneInputs() {
  PreviewCanvasInputs inputs;
  inputs.composition.setPercent(SplitValue::seventyFive, SourceID::source1);
  inputs.composition.source1Framing = {SourceFitMode::fit, SourceAnchor::topCenter, {}};
  inputs.composition.source2Framing = {SourceFitMode::fill, SourceAnchor::center, {}};
  inputs.source1 = SourceDefinition::placeholder(SourceID::source1);
  inputs.source1.kind = SourceKind::displayCapture;
  inputs.source1.displayName = "Display";
  inputs.source2 = SourceDefinition::placeholder(SourceID::source2);
  inputs.source2.kind = SourceKind::cameraCapture;
  inputs.source2.displayName = "Camera";
  inputs.showsSafeZones = true;
  inputs.watermarkSettings.isVisible = true;
  return inputs;
}

void paintWithNewFrames(benchmark::State& state, bool countdown) {
  application();
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PreviewCanvasView view;
  view.setAnimationDurations(AnimationDurations::none());
  view.resize(size);
  // Two pictures per slot, alternated: each paint meets a frame it has not drawn last.
  const QImage displays[2] = {picture({1920, 1080}, Qt::darkBlue, Qt::darkYellow),
                              picture({1920, 1080}, Qt::darkGreen, Qt::darkRed)};
  const QImage cameras[2] = {picture({1280, 720}, Qt::darkCyan, Qt::gray),
                             picture({1280, 720}, Qt::darkMagenta, Qt::darkGray)};
  PreviewCanvasInputs inputs = sceneInputs();
  if (countdown) inputs.recordCountdownValue = 3;
  QImage target(size, QImage::Format_ARGB32_Premultiplied);
  int i = 0;
  for (auto _ : state) {
    inputs.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, displays[i % 2]};
    inputs.source2PreviewFrame = LiveSourcePreviewFrame{SourceID::source2, cameras[i % 2]};
    view.setInputs(inputs);
    view.render(&target);
    benchmark::DoNotOptimize(target.constBits());
    ++i;
  }
}

void BM_NewLiveFrame(benchmark::State& state) { paintWithNewFrames(state, false); }
void BM_NewLiveFrameUnderCountdown(benchmark::State& state) { paintWithNewFrames(state, true); }

BENCHMARK(BM_NewLiveFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewLiveFrameUnderCountdown)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
