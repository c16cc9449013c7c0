// The export's progress bars on the Wayland platform, read back from the monitor as the
// compositor shows them: while the progress climbs as an export's does, a little at a time, the
// overlay's bar and the control center's show what their value says at every step, as the
// percentage beside them does.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <cmath>

#include "WaylandWorkspaceTestSupport.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"

namespace vorna::test {
namespace {

// The share of `bar` (on the monitor) that is painted in the bar's fill colour, read along its
// middle row: a pixel nearer the fill than the empty groove at the bar's end counts.
double paintedShare(const QImage& shown, const QRect& bar, QRgb fill) {
  const int y = bar.center().y();
  const QRgb groove = shown.pixel(bar.right() - 2, y);
  int painted = 0;
  for (int x = bar.left() + 2; x <= bar.right() - 2; ++x) {
    const QRgb pixel = shown.pixel(x, y);
    if (colourDistance(pixel, fill) < colourDistance(pixel, groove)) ++painted;
  }
  return double(painted) / double(bar.width() - 4);
}

using WaylandExportProgressTest = WaylandWorkspaceTest;

TEST_F(WaylandExportProgressTest, AtEveryStepBothBarsOnTheMonitorShowTheirValue) {
  showOnMonitor(recordedModel(timelineOf({1.0})));
  ExportProgressOverlay& overlay = screen->exportOverlay();
  model->exports().setIsExporting(true);
  model->exports().setExportProgress(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.isVisible(); }));
  struct Bar {
    const char* what;
    QProgressBar& bar;
    // The share the bar fills at a progress: each bar moves in whole percents, the overlay's to
    // the nearest, the control center's to the one reached.
    double (*whole)(double);
  };
  const Bar bars[] = {
      {"the overlay's bar", overlay.bar(), [](double progress) { return std::round(progress * 100) / 100; }},
      {"the control center's bar", *screen->controlCenter().exportProgressBar(),
       [](double progress) { return std::trunc(progress * 100) / 100; }}};
  // The fill as the monitor shows it: the control center's under the overlay's veil.
  const QRgb fill = VornaPalette::accent().rgb();
  const QRgb veiled = qRgb(qRed(fill) * 42 / 100, qGreen(fill) * 42 / 100, qBlue(fill) * 42 / 100);

  // Steps of 0.7 %, about two pixels of the overlay's bar, less than Fusion's 9-pixel chunk. Each
  // is waited for until the monitor shows its percentage and both bars within three pixels of it.
  int missed = 0;
  QImage shown;
  for (int step = 1; step <= 20 && missed < 3; ++step) {
    const double progress = step * 0.007;
    model->exports().setExportProgress(progress);
    QCoreApplication::processEvents();
    const QRect percent = onMonitor(overlay.percent());
    const QImage text =
        screen->grab(QRect(percent.topLeft() - origin, percent.size())).toImage().convertToFormat(QImage::Format_RGB32);
    std::string report;
    const bool showsStep = monitor_.waitFor(
        [&](const QImage& picture) {
          shown = picture.convertToFormat(QImage::Format_RGB32);
          if (meanDistance(shown, text, percent.topLeft()) >= 4) return false;
          report.clear();
          for (const Bar& bar : bars) {
            const QRect onScreen = onMonitor(bar.bar);
            const double share = paintedShare(shown, onScreen, &bar == &bars[0] ? fill : veiled);
            if (std::abs(share - bar.whole(progress)) * onScreen.width() > 3)
              report += std::string(bar.what) + " shows " + std::to_string(share * 100) + " %; ";
          }
          return report.empty();
        },
        std::chrono::seconds(3));
    if (!showsStep) {
      ++missed;
      ADD_FAILURE() << "at " << progress * 100 << " %: " << (report.empty() ? "the percentage never showed" : report);
    }
  }
  saveGrabForReview(shown, QStringLiteral("wayland-export-progress"));
  saveGrabForReview(shown.copy(onMonitor(overlay.bar()).adjusted(-40, -60, 40, 40)),
                    QStringLiteral("wayland-export-progress-bar"));
}

}  // namespace
}  // namespace vorna::test
