/*
 * Checks the status icon in two steps against one table of recording states: first the functions
 * that turn a state into label, tooltip, dot colour and greying, then the pixels of the image
 * drawn from them. The dot's placement and the symbol used when the mark cannot be loaded are
 * tested apart from the table. A new state needs a row in the table to be covered by both steps.
 */
#include <gtest/gtest.h>

#include "app/menubar/MenuBarStatusIcon.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {
namespace {

struct StateCase {
  RecordingState state;
  const char* label;
  QColor dot;
  bool greyed;
};

// Built on the first call and then shared by the tests that loop over it.
const std::vector<StateCase>& stateCases() {
  static const std::vector<StateCase> cases = {
      {RecordingState::idle, "Ready", VornaPalette::systemGreen(), false},
      {RecordingState::countdown, "Countdown", VornaPalette::systemOrange(), false},
      {RecordingState::recording, "Recording", VornaPalette::rgb(1.0, 0.24, 0.34), false},
      {RecordingState::paused, "Paused", VornaPalette::systemYellow(), false},
      {RecordingState::playback, "Playback", VornaPalette::systemGreen(), false},
      {RecordingState::exporting, "Exporting", VornaPalette::disabledControlText(), true},
      {RecordingState::recovery, "Recovery", VornaPalette::disabledControlText(), true},
  };
  return cases;
}

// Compares channel by channel and leaves alpha out: with the default tolerance 249 matches 255 and
// 248 does not.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(MenuBarStatusIcon, EachStateHasItsLabelTooltipAndDotColour) {
  for (const auto& c : stateCases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(statusStateLabel(c.state), QString::fromLatin1(c.label));
    EXPECT_EQ(statusToolTipText(QStringLiteral("Launch Day"), c.state),
              QStringLiteral("Vorna - Launch Day - ") + QString::fromLatin1(c.label));
    EXPECT_EQ(statusDotColor(c.state), c.dot);
    EXPECT_EQ(isStatusIconGreyed(c.state), c.greyed);
  }
}

TEST(MenuBarStatusIcon, DotSitsOnePointBeyondTheMarksTopRightCorner) {
  // In a 22-point cell the 18-point mark spans 2...20.
  EXPECT_EQ(statusDotFrame(22, 22), QRectF(13, 1, 8, 8));
  // A cell no wider than the mark keeps the dot inside it; the top inset never drops below 1.
  EXPECT_EQ(statusDotFrame(18, 18), QRectF(10, 1, 8, 8));
  // The mark is centred, so in a width of 28 it spans 5...23; the 8-point dot ends one point
  // further, at 24, and starts at 16. In a width of 18 the end is held at the cell's edge, 18,
  // which gives 10.
  EXPECT_EQ(statusDotFrame(28, 22), QRectF(16, 1, 8, 8));
}

TEST(MenuBarStatusIcon, IconShowsTheDotInTheStatesColourAndGreysTheMarkWhileExporting) {
  for (const auto& c : stateCases()) {
    SCOPED_TRACE(c.label);
    for (double ratio : {1.0, 2.0}) {
      const QImage image = statusIconImage(c.state, ratio);
      ASSERT_EQ(image.width(), static_cast<int>(22 * ratio));
      // The centre of the frame (13, 1, 8, 8) is (17, 5), which is pixel (34, 10) at ratio 2.
      const QPoint dotCentre(static_cast<int>(17 * ratio), static_cast<int>(5 * ratio));
      EXPECT_TRUE(near(image.pixelColor(dotCentre), c.dot)) << image.pixelColor(dotCentre).name().toStdString();
      // The mark's left side, well away from the dot: white, or grey while greyed.
      const QColor mark = image.pixelColor(static_cast<int>(7 * ratio), static_cast<int>(15 * ratio));
      EXPECT_EQ(mark.alpha(), 255);
      EXPECT_TRUE(near(mark, c.greyed ? VornaPalette::disabledControlText() : QColor(Qt::white), 30))
          << mark.name().toStdString();
    }
  }
}

TEST(MenuBarStatusIcon, WithoutTheMarkTheSymbolStandsIn) {
  // A resource path that does not exist forces the fallback; 36 pixels is the 18-point mark at
  // ratio 2.
  const QImage fallback = statusMarkImage(36, QStringLiteral(":/vorna/no-such-mark.svg"));
  const QImage mark = statusMarkImage(36);
  int drawn = 0;
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 36; ++x) drawn += fallback.pixelColor(x, y).alpha() > 128 ? 1 : 0;
  }
  // Two checks are needed: an empty image would also differ from the mark, so the fallback must
  // have pixels that are more than half opaque too.
  EXPECT_GT(drawn, 50);
  EXPECT_NE(fallback, mark);
}

}  // namespace
}  // namespace vorna
