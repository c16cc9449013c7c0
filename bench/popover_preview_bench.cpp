// links: vorna_app_shell
// Cost per live frame of the workspace's preview canvas alone, and with the menu-bar
// popover's second canvas beside it, both fed the same new 1,920 x 1,080 display frame (a
// display source at 30 fps gives one every 33 ms). The workspace canvas is drawn at
// 540 x 960, the popover whole at 420 x 510 (its canvas 316 x 360). Goal: the popover adds
// less than the workspace canvas costs, so both together stay far below the frame interval.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/menubar/VornaMenuBarPopoverView.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "popover_preview_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

QImage displayPicture(QColor a, QColor b) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 1920, 1080);
  gradient.setColorAt(0, a);
  gradient.setColorAt(1, b);
  p.fillRect(image.rect(), gradient);
  p.setPen(Qt::white);
  for (int x = 0; x < 1920; x += 64) p.drawLine(x, 0, x, 1080);
  return image;
}

PreviewCanvasInputs liveInputs() {
  PreviewCanvasInputs inputs;
  inputs.source1 = SourceDefinition::placeholder(SourceID::source1);
  inputs.source1.kind = SourceKind::displayCapture;
  inputs.source1.displayName = "Display";
  inputs.showsTransitionPreview = true;
  return inputs;
}

// range(0): 0 the workspace canvas alone, 1 with the popover.
void BM_LiveFrame(benchmark::State& state) {
  application();
  const bool withPopover = state.range(0) != 0;
  PreviewCanvasView workspace;
  workspace.setAnimationDurations(AnimationDurations::none());
  workspace.resize(540, 960);
  VornaMenuBarPopoverView popover({});
  popover.canvas()->setAnimationDurations(AnimationDurations::none());
  popover.adjustSize();
  const QImage frames[2] = {displayPicture(Qt::darkBlue, Qt::darkYellow), displayPicture(Qt::darkGreen, Qt::darkRed)};
  QImage workspaceTarget(540, 960, QImage::Format_ARGB32_Premultiplied);
  QImage popoverTarget(popover.size(), QImage::Format_ARGB32_Premultiplied);
  PreviewCanvasInputs canvas = liveInputs();
  MenuBarPopoverInputs popoverInputs;
  popoverInputs.source1 = canvas.source1;
  int i = 0;
  for (auto _ : state) {
    canvas.source1PreviewFrame = LiveSourcePreviewFrame{SourceID::source1, frames[i % 2]};
    workspace.setInputs(canvas);
    workspace.render(&workspaceTarget);
    benchmark::DoNotOptimize(workspaceTarget.constBits());
    if (withPopover) {
      popoverInputs.canvas = canvas;
      popover.setInputs(popoverInputs);
      popover.render(&popoverTarget);
      benchmark::DoNotOptimize(popoverTarget.constBits());
    }
    ++i;
  }
}
BENCHMARK(BM_LiveFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna
