/*
 * Checks the rules behind the framing, zoom and window stage rows, first as plain functions over
 * tables of cases and then through the rows that use them. A row is given its state by a setter,
 * and a click only calls the callback passed to its constructor; the row goes on showing the old
 * state until the setter is called again. The tests therefore play the owner's part, collecting
 * what the callbacks deliver and feeding new state back. The last test covers the label's
 * treatment of markup and line breaks.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <limits>

#include "ControlsTestSupport.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/SourceFramingChoices.hpp"
#include "ui/controls/SourceFramingControlRow.hpp"
#include "ui/controls/SourceWindowStageControlRow.hpp"
#include "ui/controls/SourceZoomControlRow.hpp"
#include "ui/style/StyledButton.hpp"

namespace vorna {
namespace {

using test::grabOf;
using test::showOnPanel;

// Order counts in both lists, as they are compared element by element with the offered anchors.
const std::vector<SourceAnchor> kVertical = {SourceAnchor::topCenter, SourceAnchor::center, SourceAnchor::bottomCenter};
const std::vector<SourceAnchor> kHorizontal = {SourceAnchor::leftCenter, SourceAnchor::center,
                                               SourceAnchor::rightCenter};

TEST(SourceFramingChoices, OfferedAnchorsByModeAndRatios) {
  struct Case {
    const char* what;
    SourceFitMode mode;
    double source;
    double target;
    std::vector<SourceAnchor> anchors;
  };
  // The anchors follow the axis on which the picture can move. Filling 0.5625 with 16/9 (about
  // 1.78) crops the sides, so left, centre and right are offered; fitting the same picture leaves
  // room above and below, so smart offers top, centre and bottom. Equal ratios leave no spare axis
  // and give the vertical list. A ratio of -3 counts as 0.01, far narrower than 0.5625, so the
  // picture is fitted with room at its sides.
  const std::vector<Case> cases = {
      {"fit offers none", SourceFitMode::fit, 16.0 / 9, 0.5625, {}},
      {"fill, wider picture", SourceFitMode::fill, 16.0 / 9, 0.5625, kHorizontal},
      {"fill, narrower picture", SourceFitMode::fill, 9.0 / 16, 1.125, kVertical},
      {"smart 16/9 in 0.5625 is drawn as fit", SourceFitMode::smart, 16.0 / 9, 0.5625, kVertical},
      {"smart 4/3 in 1.125 is drawn as fill", SourceFitMode::smart, 4.0 / 3, 1.125, kHorizontal},
      {"smart with equal ratios fills", SourceFitMode::smart, 0.75, 0.75, kVertical},
      {"smart with a non-positive ratio counts it as 0.01", SourceFitMode::smart, -3, 0.5625, kHorizontal},
  };
  for (const Case& c : cases) EXPECT_EQ(availableAnchors(c.mode, c.source, c.target), c.anchors) << c.what;
}

TEST(SourceFramingChoices, PositionTextAndReset) {
  struct Case {
    SourceFramePosition position;
    const char* text;
    bool resettable;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The text is the position in percent, limited to 100 either way and rounded with halves away
  // from zero: 0.125 is 12.5 and reads 13, -0.005 is -0.5 and reads -1. Being resettable is judged
  // on the value and not the text: -0.004 reads 0 but can be reset, while -0.0009 cannot. A NaN
  // coordinate counts as 0.
  const std::vector<Case> cases = {
      {{0.0004, -0.0009}, "Position 0, 0", false}, {{0.125, -0.4}, "Position 13, -40", true},
      {{-0.004, 0}, "Position 0, 0", true},        {{-0.005, 0.995}, "Position -1, 100", true},
      {{3, -7}, "Position 100, -100", true},       {{nan, 0}, "Position 0, 0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(positionText(c.position), c.text);
    EXPECT_EQ(isPositionResettable(c.position), c.resettable) << c.text;
  }
}

TEST(SourceFramingChoices, FitKeepsThePositionSmartAndFillRecentreEvenWhenSelected) {
  // The -1.6 is out of range on purpose. Wherever the position is kept, it comes back limited to
  // -1, while the 0.3 passes through unchanged.
  const SourceFraming dragged{SourceFitMode::fill, SourceAnchor::leftCenter, {0.3, -1.6}};
  EXPECT_EQ(framingForFitMode(dragged, SourceFitMode::fit),
            (SourceFraming{SourceFitMode::fit, SourceAnchor::center, {0.3, -1}}));
  EXPECT_EQ(framingForFitMode(dragged, SourceFitMode::fill),
            (SourceFraming{SourceFitMode::fill, SourceAnchor::center, {}}));
  EXPECT_EQ(framingForFitMode(dragged, SourceFitMode::smart),
            (SourceFraming{SourceFitMode::smart, SourceAnchor::center, {}}));
  // Choosing an anchor changes the anchor alone and keeps the mode and the dragged position,
  // unlike choosing fill or smart.
  EXPECT_EQ(framingForAnchor(dragged, SourceAnchor::rightCenter),
            (SourceFraming{SourceFitMode::fill, SourceAnchor::rightCenter, {0.3, -1}}));
}

TEST(SourceZoomControlRow, LevelsAndResetByZoom) {
  std::vector<ZoomLevel> chosen;
  int resets = 0;
  SourceZoomControlRow row(
      SourceID::source2, [&](ZoomLevel z) { chosen.push_back(z); }, [&] { ++resets; });
  row.setSelectedZoom(ZoomLevel::oneHundred);
  // The row's height depends on its width, so it is asked for at the same 372 pixels the row is
  // shown at.
  showOnPanel(row, {372, row.heightForWidth(372)});
  EXPECT_EQ(row.accessibleName(), "Source 2 zoom");
  EXPECT_TRUE(row.option(ZoomLevel::oneHundred)->isSelected());
  EXPECT_EQ(row.option(ZoomLevel::twoHundred)->text(), "200%");
  EXPECT_FALSE(row.resetButton()->isEnabled());
  EXPECT_EQ(row.resetButton()->height(), 36);
  EXPECT_EQ(row.resetButton()->width(), row.option(ZoomLevel::oneHundred)->width()) << "a cell like the others";

  QTest::mouseClick(row.option(ZoomLevel::oneFifty), Qt::LeftButton);
  EXPECT_EQ(chosen, std::vector<ZoomLevel>{ZoomLevel::oneFifty});
  EXPECT_FALSE(row.option(ZoomLevel::oneFifty)->isSelected()) << "the model decides";
  // Applies the reported zoom as the owner would. Reset becomes available because 150% is not the
  // 100% it was disabled at.
  row.setSelectedZoom(ZoomLevel::oneFifty);
  EXPECT_TRUE(row.resetButton()->isEnabled());
  QTest::mouseClick(row.resetButton(), Qt::LeftButton);
  EXPECT_EQ(resets, 1);
}

TEST(SourceFramingControlRow, ShowsTheOfferedAnchorsAndReportsCompleteFramings) {
  std::vector<SourceFraming> chosen;
  int resets = 0;
  SourceFramingControlRow row(
      SourceID::source1, [&](SourceFraming f) { chosen.push_back(f); }, [&] { ++resets; });
  // In fill mode a 16/9 picture in 0.5625 offers only the horizontal anchors, so topCenter is a
  // stored anchor with no button of its own.
  const SourceFraming framing{SourceFitMode::fill, SourceAnchor::topCenter, {0.125, -0.4}};
  row.setState(framing, 16.0 / 9, 0.5625);
  showOnPanel(row, {372, row.sizeHint().height()});
  EXPECT_EQ(row.accessibleName(), "Source 1 framing");
  EXPECT_TRUE(row.fitModeButton(SourceFitMode::fill)->isSelected());
  std::vector<SourceAnchor> shown;
  for (const auto& [anchor, button] : row.anchorButtons()) {
    shown.push_back(anchor);
    EXPECT_FALSE(button->isSelected()) << "top is not offered: nothing highlighted";
  }
  EXPECT_EQ(shown, kHorizontal);
  EXPECT_EQ(row.anchorButtons()[0].second->symbolName(), "arrow.left.to.line.compact");
  EXPECT_EQ(row.positionLabel()->text(), "Position 13, -40");
  EXPECT_TRUE(row.resetPositionButton()->isEnabled());
  EXPECT_EQ(row.resetPositionButton()->toolTip(), "Reset frame position");

  // No setState comes between these clicks, so each framing is worked out from the one set above.
  // The third shows it: fit still carries 0.125, -0.4 although the fill click before it reported a
  // zero position. Reset has its own callback and adds nothing to chosen.
  QTest::mouseClick(row.anchorButtons()[2].second, Qt::LeftButton);
  QTest::mouseClick(row.fitModeButton(SourceFitMode::fill), Qt::LeftButton);
  QTest::mouseClick(row.fitModeButton(SourceFitMode::fit), Qt::LeftButton);
  QTest::mouseClick(row.resetPositionButton(), Qt::LeftButton);
  EXPECT_EQ(chosen, (std::vector<SourceFraming>{{SourceFitMode::fill, SourceAnchor::rightCenter, {0.125, -0.4}},
                                                {SourceFitMode::fill, SourceAnchor::center, {}},
                                                {SourceFitMode::fit, SourceAnchor::center, {0.125, -0.4}}}));
  EXPECT_EQ(resets, 1);

  // Fit removes the anchor buttons, and an offset this close to zero counts as centred, so there
  // is nothing to reset.
  row.setState({SourceFitMode::fit, SourceAnchor::center, {0.0004, -0.0009}}, 16.0 / 9, 0.5625);
  EXPECT_TRUE(row.anchorButtons().empty()) << "fit shows no anchor row";
  EXPECT_EQ(row.positionLabel()->text(), "Position 0, 0");
  EXPECT_FALSE(row.resetPositionButton()->isEnabled());
}

TEST(SourceWindowStageControlRow, ButtonsFollowTheWindowBindingAndTheStatusIsCut) {
  int resizes = 0;
  int stages = 0;
  SourceWindowStageControlRow row(
      SourceID::source2, [&] { ++resizes; }, [&] { ++stages; });
  // Shown before any setState call, so the checks that follow describe the row's initial state: no
  // status and both actions unavailable.
  showOnPanel(row, {300, row.sizeHint().height()});
  EXPECT_EQ(row.accessibleName(), "Source 2 window stage");
  EXPECT_EQ(row.autoResizeButton()->toolTip(), "Source 2 auto resize");
  EXPECT_EQ(row.stageButton()->toolTip(), "Source 2 stage window");
  EXPECT_FALSE(row.statusLabel()->isVisible());
  EXPECT_FALSE(row.autoResizeButton()->isEnabled());
  const QColor panel = VornaPalette::panelBackground();
  const QImage disabled = grabOf(row);
  // A point inside the stage button's left edge, converted to row coordinates. It is used again
  // after the status appears, so the button must not move when that happens.
  const QPoint probe = row.stageButton()->mapTo(&row, QPoint(3, 18));
  // The disabled opacity multiplies the fill's own: 0.055 times 0.42 is about 0.023 white over the
  // panel.
  EXPECT_LE(test::colourDistance(disabled.pixel(probe), test::blend(Qt::white, 0.055 * 0.42, panel)), 2)
      << "drawn at 0.42";
  QTest::mouseClick(row.autoResizeButton(), Qt::LeftButton);
  EXPECT_EQ(resizes, 0);

  // The line break must not produce a second line: it becomes a space, and the text is then cut to
  // the 300 pixel row.
  row.setState(QStringLiteral("Exit fullscreen to stage because the window\nfills the whole screen"), true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(row.statusLabel()->isVisible());
  ASSERT_EQ(row.statusLabel()->shownLines().size(), 1);
  EXPECT_TRUE(row.statusLabel()->shownLines()[0].endsWith(QChar(0x2026))) << "cut at the end on one line";
  EXPECT_LE(test::colourDistance(grabOf(row).pixel(probe), test::blend(Qt::white, 0.08, panel)), 2);
  QTest::mouseClick(row.autoResizeButton(), Qt::LeftButton);
  QTest::mouseClick(row.stageButton(), Qt::LeftButton);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(stages, 1);
}

TEST(FittedTextLabel, ShowsMarkupLiterallyAndLineBreaksAsSpaces) {
  FittedTextLabel label(QFont(), Qt::white, 1.0, 1);
  label.setText(QStringLiteral("<b>x</b>\nnext"));
  EXPECT_EQ(label.text(), "<b>x</b> next");
  // At 400 pixels the text fits, so the single shown line equals the whole text, with no ellipsis.
  label.resize(400, 20);
  EXPECT_EQ(label.shownLines(), QStringList{"<b>x</b> next"});
}

}  // namespace
}  // namespace vorna
