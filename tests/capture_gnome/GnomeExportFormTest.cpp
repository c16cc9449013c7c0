// The export form on GNOME, read back from the monitor as mutter shows it (not from the
// widget), so that where the form opens is what a user sees.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <limits>

#include "GnomeRemoteDesktop.hpp"
#include "GnomeScreen.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/WorkspaceScreenTestSupport.hpp"

namespace vorna::test {
namespace {

// The smallest rectangle round the pixels where `a` and `b` differ by more than a little.
QRect differingArea(const QImage& a, const QImage& b) {
  QRect area;
  for (int y = 0; y < std::min(a.height(), b.height()); y += 2) {
    for (int x = 0; x < std::min(a.width(), b.width()); x += 2) {
      if (colourDistance(a.pixel(x, y), b.pixel(x, y)) > 24) area |= QRect(x, y, 2, 2);
    }
  }
  return area;
}

// Where `patch` shows in `picture` (its top left), by the least difference, searched at a
// quarter of the size.
QPoint whereShown(const QImage& picture, const QImage& patch) {
  const QImage small = picture.scaled(picture.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage part = patch.scaled(patch.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPoint best;
  qint64 bestScore = std::numeric_limits<qint64>::max();
  for (int y = 0; y + part.height() <= small.height(); ++y) {
    for (int x = 0; x + part.width() <= small.width(); ++x) {
      qint64 score = 0;
      for (int py = 0; py < part.height() && score < bestScore; ++py) {
        for (int px = 0; px < part.width(); ++px)
          score += colourDistance(small.pixel(x + px, y + py), part.pixel(px, py));
      }
      if (score < bestScore) {
        bestScore = score;
        best = QPoint(x, y);
      }
    }
  }
  return best * 4;
}

class GnomeExportFormTest : public WorkspaceScreenTest {
 protected:
  void SetUp() override {
    WorkspaceScreenTest::SetUp();
    ASSERT_TRUE(desktop.start()) << "run under scripts/with-gnome-session: " << desktop.lastError().toStdString();
    const QSize monitor = QGuiApplication::primaryScreen()->size();
    monitor_.start(desktop, monitor.width(), monitor.height());
    filler.showFullScreen();
    ASSERT_TRUE(monitor_.waitFor([](const QImage& shown) {
      return colourDistance(shown.pixel(shown.width() / 2, shown.height() / 2), ScreenFiller::kBackground) <= 24;
    }));
  }

  // The monitor once it has shown the same picture for a moment.
  QImage settledPicture() {
    QImage last;
    runEventsUntil([&] {
      runEventLoopFor(300);
      const QImage now = monitor_.picture();
      const bool same = !last.isNull() && differingArea(last, now).isEmpty();
      last = now;
      return same;
    });
    return last;
  }

  GnomeRemoteDesktop desktop{QDBusConnection::sessionBus()};
  GnomeScreen monitor_;
  ScreenFiller filler;
};

// On a native Wayland session mutter places a window of its own by itself, whatever the app
// asks: the form opens inside the workspace's window, so it shows centred over it.
TEST_F(GnomeExportFormTest, TheExportFormOpensCentredOverTheWorkspaceWindow) {
  const QSize monitor = QGuiApplication::primaryScreen()->size();
  show(recordedModel(timelineOf({1.0})), {}, QSize(monitor.width() * 3 / 4, monitor.height() - 80));
  ASSERT_TRUE(monitor_.waitFor([](const QImage& shown) {
    return colourDistance(shown.pixel(shown.width() / 2, shown.height() / 2), ScreenFiller::kBackground) > 24;
  }));
  const QImage workspaceAlone = settledPicture();
  // Where mutter put the workspace window: what differs from the window of one colour behind.
  QImage fillerOnly(workspaceAlone.size(), QImage::Format_RGB32);
  fillerOnly.fill(ScreenFiller::kBackground);
  const QRect workspace = differingArea(fillerOnly, workspaceAlone);
  ASSERT_FALSE(workspace.isEmpty());

  model->exports().presentForm();
  ExportFormSheet* form = screen->exportForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }));
  EXPECT_TRUE(monitor_.waitFor([&](const QImage& shown) { return !differingArea(workspaceAlone, shown).isEmpty(); }))
      << "the form never showed on the monitor";
  const QImage withForm = settledPicture();
  saveGrabForReview(withForm, QStringLiteral("gnome-export-form-over-workspace"));
  // Where the form shows: where the middle of its card shows on the monitor.
  const QRect card = form->cardRect();
  const QRect middle(card.center() - QPoint(card.width() / 3, card.height() / 4),
                     QSize(2 * card.width() / 3, card.height() / 2));
  const QImage formPixels = form->grab(middle).toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint cardCentre = whereShown(withForm, formPixels) + (card.center() - middle.topLeft());
  // The card opens over the middle of the workspace window.
  EXPECT_LE(std::abs(cardCentre.x() - workspace.center().x()), 40)
      << "card centred at " << cardCentre.x() << "," << cardCentre.y() << ", workspace at " << workspace.x() << ","
      << workspace.y() << " " << workspace.width() << " x " << workspace.height();
  EXPECT_LE(std::abs(cardCentre.y() - workspace.center().y()), 40);
}

}  // namespace
}  // namespace vorna::test
