// links: vorna_ui_canvas
// Cost of one repaint of the preview canvas at 540 x 960 and 1080 x 1920: stacked 75/25, a
// 1920 x 1080 display fitted at the top over its blurred backdrop, a 1280 x 720 camera
// filled below, guides and the watermark. Every paint gets a new live frame for both slots
// (the 15 fps case): the cost of scaling and placing new pictures, not of a cached blit.
// Once plain, once under the record countdown's blur. Goal: under 8 ms at 540 x 960.
//
// With shapes: two pixelated shapes over both slots, three solid and bordered ones and a
// selected shape with its chrome, repainted per live frame; and one move step of a drag of
// the selected shape. Goal: the shapes add no more to a paint than the export's blur of the
// same shapes cost the export per frame (BM_ExportFrameShapes, with minus without), and a
// move step repaints no source.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "export/ExportFrameDrawer.hpp"
#include "export/ShapePainting.hpp"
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

ShapeClip shape(ShapeGeometry geometry, ShapeStyle style, ShapeColor color, ShapeKind kind, int order) {
  ShapeClip clip;
  clip.id = Uuid::random();
  clip.kind = geometry.arrowEnds() != nullptr ? ShapeKind::arrow : kind;
  clip.style = style;
  clip.color = color;
  clip.geometry = geometry;
  clip.endTime = 10;
  clip.creationOrder = order;
  return clip;
}

// Pixelated shapes across the boundary of the two slots (at 75 %), the others spread out;
// the last one selected.
std::vector<ShapeClip> sceneShapes() {
  using enum ShapeStyle;
  return {
      shape(ShapeGeometry::frame({0.1, 0.6, 0.5, 0.25}), pixelated, ShapeColor::white, ShapeKind::rectangle, 1),
      shape(ShapeGeometry::frame({0.55, 0.7, 0.35, 0.12}), pixelated, ShapeColor::white, ShapeKind::ellipse, 2),
      shape(ShapeGeometry::frame({0.1, 0.1, 0.4, 0.1}), solid, ShapeColor::red, ShapeKind::rectangle, 3),
      shape(ShapeGeometry::frame({0.5, 0.25, 0.4, 0.15}), bordered, ShapeColor::cyan, ShapeKind::ellipse, 4),
      shape(ShapeGeometry::arrow({0.2, 0.5}, {0.7, 0.4}), solid, ShapeColor::orange, ShapeKind::arrow, 5),
      shape(ShapeGeometry::frame({0.3, 0.3, 0.3, 0.15}), bordered, ShapeColor::white, ShapeKind::rectangle, 6),
  };
}

PreviewCanvasInputs shapeSceneInputs() {
  PreviewCanvasInputs inputs = sceneInputs();
  inputs.shapeClips = sceneShapes();
  inputs.selectedShapeID = inputs.shapeClips.back().id;
  inputs.canEditShapes = true;
  inputs.onUpdateShapeGeometry = [](const ShapeGeometry&) {};
  return inputs;
}

void BM_NewLiveFrameWithShapes(benchmark::State& state) {
  application();
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PreviewCanvasView view;
  view.setAnimationDurations(AnimationDurations::none());
  view.resize(size);
  const QImage displays[2] = {picture({1920, 1080}, Qt::darkBlue, Qt::darkYellow),
                              picture({1920, 1080}, Qt::darkGreen, Qt::darkRed)};
  const QImage cameras[2] = {picture({1280, 720}, Qt::darkCyan, Qt::gray),
                             picture({1280, 720}, Qt::darkMagenta, Qt::darkGray)};
  PreviewCanvasInputs inputs = shapeSceneInputs();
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

// One step of a move drag of the selected shape: a pointer move and the repaint it causes.
void BM_ShapeMoveStep(benchmark::State& state) {
  application();
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PreviewCanvasView view;
  view.setAnimationDurations(AnimationDurations::none());
  view.resize(size);
  PreviewCanvasInputs inputs = shapeSceneInputs();
  inputs.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, picture({1920, 1080}, Qt::darkBlue, Qt::red)};
  inputs.source2PreviewFrame = LiveSourcePreviewFrame{SourceID::source2, picture({1280, 720}, Qt::darkCyan, Qt::gray)};
  view.setInputs(inputs);
  QImage target(size, QImage::Format_ARGB32_Premultiplied);
  view.render(&target);
  // The selected shape's interior (0.3...0.6 x 0.3...0.45) in widget points.
  const QPointF grab(size.width() * 0.45, size.height() * 0.375);
  QMouseEvent press(QEvent::MouseButtonPress, grab, grab, Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(&view, &press);
  int i = 0;
  for (auto _ : state) {
    const QPointF to = grab + QPointF(10 + i % 40, 5 + i % 20);
    QMouseEvent move(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &move);
    view.render(&target);
    benchmark::DoNotOptimize(target.constBits());
    ++i;
  }
  QMouseEvent release(QEvent::MouseButtonRelease, grab, grab, Qt::LeftButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(&view, &release);
}

// What the export spends per frame on the same shapes: a frame of the export's drawer with
// nothing but its background, without shapes (0) and with the scene's shapes (1). The
// difference is the export's cost of the shapes, blur and fills included.
void BM_ExportFrameShapes(benchmark::State& state) {
  application();
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const Size canvas{static_cast<double>(size.width()), static_cast<double>(size.height())};
  WatermarkSettings noWatermark;
  noWatermark.isVisible = false;
  const ExportFrameDrawer drawer(canvas, state.range(2) != 0 ? sceneShapes() : std::vector<ShapeClip>{}, 10,
                                 noWatermark, QImage());
  ExportFrameContent content;
  content.time = 1;
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    drawer.draw(frame, content);
    benchmark::DoNotOptimize(frame.constBits());
  }
}

BENCHMARK(BM_NewLiveFrameWithShapes)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeMoveStep)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFrameShapes)
    ->Args({540, 960, 0})
    ->Args({540, 960, 1})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 1})
    ->Unit(benchmark::kMillisecond);

void BM_NewLiveFrame(benchmark::State& state) { paintWithNewFrames(state, false); }
void BM_NewLiveFrameUnderCountdown(benchmark::State& state) { paintWithNewFrames(state, true); }

BENCHMARK(BM_NewLiveFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewLiveFrameUnderCountdown)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
