/*
 * Checks the shared button, switch and popover by showing them in real windows, sending mouse and
 * key events, and sampling grabs. Colour checks compare a pixel with a palette colour or its blend
 * over the panel, so they also cover dimming when disabled. Signal spies tell user actions from
 * changes made in code. The popover tests share a fixture that places a button on a window
 * covering the available screen, because the popover's side depends on the room around that
 * button.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ControlsTestSupport.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SwitchToggle.hpp"
#include "ui/style/SymbolIcons.hpp"

namespace vorna {
namespace {

using test::blend;
using test::colourDistance;
using test::grabOf;
using test::showOnPanel;

// The bezel colour a user sees at the button's left edge, where no content is drawn.
QRgb bezelProbe(StyledButton& button) {
  // Column 3 at half height lies just inside the bezel, away from the corners and from the centred
  // content.
  const QImage image = grabOf(button);
  return image.pixel(3, image.height() / 2);
}

TEST(StyledButton, LooksFillTheirBezelAndDimWhenDisabled) {
  QWidget host;
  auto* bordered = new StyledButton("Export", "square.and.arrow.up", ButtonLook::bordered, &host);
  auto* prominent = new StyledButton("Record", "record.circle.fill", ButtonLook::borderedProminent, &host);
  auto* tinted = new StyledButton({}, "bookmark.fill", ButtonLook::borderedProminent, &host);
  // The tint takes the accent's place in the prominent bezel, and the foreground sets the content
  // colour separately.
  tinted->setTint(VornaPalette::highlight());
  tinted->setForeground(QColor(Qt::black));
  auto* plain = new StyledButton("Plain", {}, ButtonLook::plain, &host);
  auto* layout = new QVBoxLayout(&host);
  for (QWidget* w : {static_cast<QWidget*>(bordered), static_cast<QWidget*>(prominent), static_cast<QWidget*>(tinted),
                     static_cast<QWidget*>(plain)})
    layout->addWidget(w);
  showOnPanel(host, {200, 200});
  const QColor panel = VornaPalette::panelBackground();
  test::saveGrabForReview(grabOf(host), "styled-buttons");

  EXPECT_LE(colourDistance(bezelProbe(*bordered), blend(Qt::white, 0.10, panel)), 3);
  EXPECT_LE(colourDistance(bezelProbe(*prominent), VornaPalette::accent().rgb()), 3);
  EXPECT_LE(colourDistance(bezelProbe(*tinted), VornaPalette::highlight().rgb()), 3);
  // Probes the corner of the plain button, where the bare panel must show through.
  EXPECT_LE(colourDistance(grabOf(*plain).pixel(plain->width() - 1, 0), panel.rgb()), 3) << "no bezel";
  EXPECT_EQ(tinted->contentColor(), QColor(Qt::black));
  EXPECT_EQ(prominent->property(kSymbolNameProperty).toString(), "record.circle.fill");

  // Dimming applies to the whole bezel: the accent at 0.4 over the panel, not a different colour.
  prominent->setEnabled(false);
  EXPECT_LE(colourDistance(bezelProbe(*prominent), blend(VornaPalette::accent(), 0.4, panel)), 3)
      << "a disabled button is drawn at 0.4";
}

TEST(StyledButton, TitleOrHelpNamesItAndKeysClickIt) {
  StyledButton titled("Record", "record.circle.fill");
  EXPECT_EQ(titled.text(), "Record");
  EXPECT_TRUE(titled.accessibleName().isEmpty()) << "the title is the name";

  // With no title there is no text for assistive technology to fall back on, so the help text has
  // to serve as both tool tip and accessible name.
  StyledButton iconOnly({}, "pause.fill");
  iconOnly.setHelp("Pause recording");
  EXPECT_EQ(iconOnly.toolTip(), "Pause recording");
  EXPECT_EQ(iconOnly.accessibleName(), "Pause recording");
  EXPECT_GE(iconOnly.sizeHint().width(), 16);

  showOnPanel(iconOnly, iconOnly.sizeHint());
  QSignalSpy clicks(&iconOnly, &QAbstractButton::clicked);
  // Key events act on the focused button, and keyClick sends both press and release; a Qt button
  // reports the click on release.
  iconOnly.setFocus();
  QTest::keyClick(&iconOnly, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 1);
  iconOnly.setEnabled(false);
  QTest::mouseClick(&iconOnly, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1) << "a disabled button does nothing";
}

TEST(StyledButton, ALongTitleIsElidedInANarrowButton) {
  StyledButton button("A very long title that cannot fit", {});
  // Ignoring the size hint horizontally lets the button be 60 pixels wide, well below what its
  // title asks for.
  button.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  showOnPanel(button, {60, 24});
  EXPECT_LT(button.minimumSizeHint().width(), button.sizeHint().width());
  // Column 57 is three pixels from the right edge of the 60 pixel button. Row 12 is at the height
  // of the title and row 3 is above it, so a title running too far would make the two pixels
  // differ.
  const QImage image = grabOf(button);
  // Nothing is drawn over the bezel's right edge: the title stops before it.
  EXPECT_LE(colourDistance(image.pixel(57, 12), image.pixel(57, 3)), 6);
}

TEST(SwitchToggle, ClickOrSpaceTogglesAndOnlyTheUserIsReported) {
  SwitchToggle toggle("Countdown Record");
  showOnPanel(toggle, {180, 24});
  QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
  // Qt emits clicked for user activation but not for setChecked, so a listener on clicked never
  // hears its own updates.
  toggle.setChecked(true);
  EXPECT_EQ(clicked.count(), 0) << "setting the shown value is no user change";

  // Six pixels left of the pill's centre shows the accent while the switch is on and the knob is
  // at the right. Once it is off, the knob has moved over to that side.
  const QPoint pill = toggle.pillRect().center().toPoint();
  EXPECT_LE(colourDistance(grabOf(toggle).pixel(pill.x() - 6, pill.y()), VornaPalette::accent().rgb()), 3);
  QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(10, 12));
  ASSERT_EQ(clicked.count(), 1);
  // The signal's argument is the state after the click, so turning the switch off reports false.
  EXPECT_FALSE(clicked.at(0).at(0).toBool());
  EXPECT_GT(colourDistance(grabOf(toggle).pixel(pill.x() - 6, pill.y()), VornaPalette::accent().rgb()), 40)
      << "knob moved left over a grey pill";

  toggle.setFocus();
  QTest::keyClick(&toggle, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 2);
  EXPECT_TRUE(toggle.isChecked());
  EXPECT_EQ(toggle.text(), "Countdown Record");
}

// The focus ring goes all round the pill, also on the side where the switch ends at the edge
// of its row ("Destination preview" at the Aspect card's right edge): the switch keeps the
// ring's room inside its own rectangle, so nothing of the ring is cut.
TEST(SwitchToggle, TheFocusRingIsDrawnWholeRoundThePill) {
  QWidget host;
  auto* row = new QHBoxLayout(&host);
  row->setContentsMargins(12, 12, 12, 12);
  // The stretch pushes the switch against the right margin, the side on which a ring drawn beyond
  // the widget would be cut.
  row->addStretch(1);
  auto* toggle = new SwitchToggle("Destination preview", &host);
  row->addWidget(toggle);
  showOnPanel(host, {260, 48});
  // The pill's rectangle is in the switch's coordinates. Adding the switch's position gives host
  // coordinates, as it is a direct child of host.
  const QRect pill = toggle->pillRect().toRect().translated(toggle->pos());
  const QPoint centre = pill.center();
  // Just outside the pill on each side, where the ring is drawn.
  const QPoint outside[] = {{pill.right() + 2, centre.y()},
                            {pill.left() - 2, centre.y()},
                            {centre.x(), pill.top() - 2},
                            {centre.x(), pill.bottom() + 2}};
  // The limit of 90 is much wider than the one for solid fills, so a ring pixel partly blended
  // with the panel still counts.
  const auto ringShows = [&](const QImage& image, QPoint at) {
    return colourDistance(image.pixel(at), VornaPalette::accent().rgb()) < 90;
  };
  // The grab without focus proves that no accent is there beforehand; the switch is off, so its
  // pill is not accent either.
  const QImage unfocused = grabOf(host);
  for (QPoint at : outside) EXPECT_FALSE(ringShows(unfocused, at)) << at.x() << "," << at.y();

  // A widget has focus only while its window is active, so activation must be waited for before
  // the focus is set and checked.
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  toggle->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(toggle->hasFocus());
  const QImage focused = grabOf(host);
  test::saveGrabForReview(focused, QStringLiteral("switch-focus-ring"));
  // A widget's painting is clipped to its own rectangle, so the pill needs 2.5 pixels free on each
  // side. The probes at 2 pixels fall within that band.
  EXPECT_TRUE(QRectF(toggle->rect()).contains(toggle->pillRect().adjusted(-2.5, -2.5, 2.5, 2.5)))
      << "the ring's room is inside the switch";
  for (QPoint at : outside) EXPECT_TRUE(ringShows(focused, at)) << at.x() << "," << at.y();
}

// Each test gets a fresh window with an anchor button and a popover. Both are created with the
// window as parent, so the raw pointers here do not own them.
struct PopoverFixture : ::testing::Test {
  QWidget window;
  StyledButton* anchor = nullptr;
  Popover* popover = nullptr;

  void SetUp() override {
    anchor = new StyledButton({}, "lock.shield.fill", ButtonLook::bordered, &window);
    popover = new Popover(360, &window);
    auto* content = new QLabel("Content");
    // Gives the popover a known least height, which the placement tests rely on.
    content->setMinimumHeight(120);
    popover->setContent(content);
  }

  // Takes a position in window coordinates. The window is moved and shown before the popover
  // opens, since the side is chosen from where the button is on the screen. The wait at the end
  // lets callers read the final geometry.
  void showAt(QPoint anchorPosition) {
    anchor->move(anchorPosition);
    anchor->resize(30, 24);
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    showOnPanel(window, window.size());
    popover->showFor(anchor);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(popover));
  }
};

TEST_F(PopoverFixture, OpensBelowItsButtonWithItsArrowAtTheButtonsBottom) {
  showAt({400, 100});
  EXPECT_EQ(popover->placement(), Popover::Placement::below);
  EXPECT_EQ(popover->width(), 360);
  // Both points are taken to global coordinates, as popover and button are in different windows.
  // One pixel of difference is allowed for rounding the arrow tip.
  const QPoint tip = popover->mapToGlobal(popover->arrowTip().toPoint());
  const QPoint buttonBottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
  EXPECT_LE(std::abs(tip.x() - buttonBottom.x()), 1);
  EXPECT_LE(std::abs(tip.y() - buttonBottom.y()), 1);
  EXPECT_GE(popover->height(), 120 + static_cast<int>(Popover::kArrowHeight));
}

TEST_F(PopoverFixture, OpensAboveWhenTheScreenHasNoRoomBelow) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The 24 pixel high button starts 40 above the bottom, leaving 16 below it, too few for 120
  // pixels of content. It also starts 20 from the right edge, so a 360 wide popover centred on it
  // would leave the screen and has to be shifted left.
  showAt({screen.width() - 20, screen.height() - 40});
  EXPECT_EQ(popover->placement(), Popover::Placement::above);
  EXPECT_LE(popover->geometry().bottom(), anchor->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_LE(popover->geometry().right(), screen.right()) << "kept on the screen";
}

TEST_F(PopoverFixture, EscapeAndAnOutsideClickCloseItAndReportTheDismissal) {
  showAt({400, 100});
  QSignalSpy dismissed(popover, &Popover::dismissed);
  QTest::keyClick(popover, Qt::Key_Escape);
  EXPECT_FALSE(popover->isVisible());
  EXPECT_EQ(dismissed.count(), 1);

  // Closing hides the popover without destroying it, so the same object can be opened again, and
  // the spy keeps counting across both openings.
  popover->showFor(anchor);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  // The point is in the popover's coordinates: 50 to the left of it and 50 below, so outside on
  // both axes.
  QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-50, popover->height() + 50));
  EXPECT_FALSE(popover->isVisible());
  EXPECT_EQ(dismissed.count(), 2);
}

}  // namespace
}  // namespace vorna
