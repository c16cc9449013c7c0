/*
 * Clicks the layout controls of the control panel and checks both what reaches the workspace and
 * what the panel shows afterwards. In the fixture tests a click lands in the workspace's log,
 * refreshNow() makes the view take up the new state, and then texts, visibility and selection are
 * read. Two tests do without the fixture: one calls the summary text function on a composition it
 * changes step by step, the other builds a split row by itself and collects its choices through a
 * callback.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ControlCenterFixture.hpp"
#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/InversionButton.hpp"
#include "ui/controls/LabeledValueButton.hpp"
#include "ui/controls/LayoutControlsView.hpp"
#include "ui/controls/PopupOptionButton.hpp"
#include "ui/controls/SplitValueControlRow.hpp"

namespace vorna {
namespace {

using test::ControlCenterFixture;
using test::grabOf;

// Gathers the selected titles over all groups in the order of options(). A group with no
// selection, or with two, gives a list of the wrong length, so comparing the whole list also
// checks that each group has one choice.
std::vector<QString> selectedTitles(const LayoutControlsView& layout) {
  std::vector<QString> titles;
  for (PopupOptionButton* button : layout.options())
    if (button->isSelected()) titles.push_back(button->text());
  return titles;
}

TEST_F(ControlCenterFixture, PopupSwitchShowsTheFourGroupsWithTheDefaultPopupSelected) {
  LayoutControlsView& layout = *view->layoutControls();
  EXPECT_EQ(layout.popupSwitch()->value(), "Off");
  EXPECT_FALSE(layout.groups()->isVisible());
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "75 / 25");
  EXPECT_TRUE(view->inversionButton()->isVisible());

  QTest::mouseClick(layout.popupSwitch(), Qt::LeftButton);
  // The call is counted before the refresh: the click itself reaches the workspace, and only the
  // panel's display waits for refreshNow().
  EXPECT_EQ(workspace.count("togglePopup"), 1);
  view->refreshNow();
  EXPECT_EQ(layout.popupSwitch()->value(), "On");
  EXPECT_TRUE(layout.groups()->isVisible());
  // One title from each group, in order: primary source, position, size, shape.
  EXPECT_EQ(selectedTitles(layout), (std::vector<QString>{"Source 1", "BR", "M", "Rounded"}));
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "Popup");
  EXPECT_FALSE(view->inversionButton()->isVisible()) << "no inversion with a popup";
  std::vector<QString> all;
  for (PopupOptionButton* button : layout.options()) all.push_back(button->text());
  EXPECT_EQ(all, (std::vector<QString>{"Source 1", "Source 2", "TL", "TR", "C", "BL", "BR", "S", "M", "L", "Rounded",
                                       "Circle"}));
  test::saveGrabForReview(grabOf(*view), "layout-popup");

  // The selected option's look: black content on the accent.
  const QImage image = grabOf(*view);
  // 4 points in from the left edge, so the pixel shows the button's fill and not its title.
  // mapTo() gives the point in the panel's coordinates, since the whole panel is grabbed.
  const QPoint onBR = layout.option("BR")->mapTo(view.get(), QPoint(4, 18));
  EXPECT_LE(test::colourDistance(image.pixel(onBR), VornaPalette::accent().rgb()), 3);

  // Always toggles.
  QTest::mouseClick(layout.popupSwitch(), Qt::LeftButton);
  view->refreshNow();
  EXPECT_EQ(workspace.count("togglePopup"), 2);
  EXPECT_FALSE(layout.groups()->isVisible());
}

TEST_F(ControlCenterFixture, OptionsCallTheWorkspaceAndTheSelectedOneChangesNothing) {
  // A default PopupState turns the popup on, so the option groups are there to click without using
  // the switch first.
  apply([](ControlCenterInputs& i) { i.compositionState.popup = PopupState{}; });
  LayoutControlsView& layout = *view->layoutControls();
  struct Case {
    const char* option;
    const char* call;
    bool changes;
  };
  // The order matters, as each case starts from the state the one before left. The first "TL"
  // moves the popup from its default BR; the second finds TL already selected, so the workspace is
  // still called but nothing changes.
  const std::vector<Case> cases = {
      {"TL", "setPopupPosition", true},
      {"TL", "setPopupPosition", false},
      {"Source 2", "setPopupPrimarySource", true},
      {"Source 2", "setPopupPrimarySource", false},
      {"L", "setPopupSize", true},
      {"Circle", "setPopupShape", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const int changes = workspace.count("composition changed");
    QTest::mouseClick(layout.option(c.option), Qt::LeftButton);
    // A change is logged after the call that made it. After the first "TL" the log ends with
    // setPopupPosition, composition changed, so the call is the last entry but one; after the
    // second it ends with setPopupPosition itself.
    EXPECT_EQ(
        workspace.log.back() == "composition changed" ? workspace.log[workspace.log.size() - 2] : workspace.log.back(),
        c.call);
    // The number of changes is checked for position and primary source; for size and shape the
    // test looks at the call and the selection.
    if (std::string(c.call) == "setPopupPosition" || std::string(c.call) == "setPopupPrimarySource") {
      EXPECT_EQ(workspace.count("composition changed"), changes + (c.changes ? 1 : 0));
    }
    view->refreshNow();
    EXPECT_TRUE(layout.option(c.option)->isSelected());
  }
  // Choosing source 2 as primary kept the chosen position.
  EXPECT_EQ(workspace.inputs.compositionState.popup->position, PopupPosition::topLeft);
  // The choices of all the cases together, one per group: a click in one group leaves the others
  // as they were.
  EXPECT_EQ(selectedTitles(layout), (std::vector<QString>{"Source 2", "TL", "L", "Circle"}));
}

TEST(LayoutSummaryText, SplitInversionAndPopup) {
  CompositionState composition;
  EXPECT_EQ(layoutSummaryText(composition), "75 / 25");
  composition.isInverted = true;
  EXPECT_EQ(layoutSummaryText(composition), "25 / 75");
  // The inversion set above still holds, so the 100 given to source 1 comes second and the text
  // reads 0 / 100.
  composition.setPercent(SplitValue::hundred, SourceID::source1);
  EXPECT_EQ(layoutSummaryText(composition), "0 / 100");
  // A popup takes precedence: the split and the inversion are still set but no longer show in the
  // text.
  composition.popup = PopupState{};
  EXPECT_EQ(layoutSummaryText(composition), "Popup");
}

TEST_F(ControlCenterFixture, InversionButtonNamesItsActionAndCarriesTheInversion) {
  InversionButton& button = *view->inversionButton();
  EXPECT_EQ(button.toolTip(), "Invert source layout");
  EXPECT_EQ(button.accessibleName(), "Invert source layout");
  EXPECT_FALSE(button.isChecked());
  EXPECT_EQ(button.symbolName(), "arrow.up.arrow.down.circle");

  // Centred over the source pair.
  const QPoint centre = button.mapTo(view.get(), button.circleRect().center().toPoint());
  const QPoint pairCentre = view->sourcePair()->mapTo(view.get(), view->sourcePair()->rect().center());
  // manhattanLength() adds the horizontal and vertical distances, so 2 allows one pixel of
  // rounding on each axis.
  EXPECT_LE((centre - pairCentre).manhattanLength(), 2);

  // Aimed at the circle because only the circle reacts; the widget is larger than what it draws as
  // a button.
  QTest::mouseClick(&button, Qt::LeftButton, {}, button.circleRect().center().toPoint());
  EXPECT_EQ(workspace.count("toggleInvertLayout"), 1);
  view->refreshNow();
  EXPECT_EQ(button.toolTip(), "Disable source inversion");
  // The accessible name stays the same in both states, unlike the tool tip; the checked state is
  // what tells them apart.
  EXPECT_EQ(button.accessibleName(), "Invert source layout");
  EXPECT_TRUE(button.isChecked());
  EXPECT_EQ(button.symbolName(), "arrow.up.arrow.down.circle.fill");
  EXPECT_EQ(view->layoutSection()->subtitleLabel()->text(), "25 / 75");

  // Outside the circle (in the shadow's room) nothing happens.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(workspace.count("toggleInvertLayout"), 1);
}

TEST(SplitValueControlRow, OptionsLookAndAccessibility) {
  std::vector<SplitValue> chosen;
  SplitValueControlRow row(SourceID::source2, [&](SplitValue v) { chosen.push_back(v); });
  // The second argument says whether a popup is on; here the split applies and 25 is the current
  // choice.
  row.setState(SplitValue::twentyFive, false);
  test::showOnPanel(row, {300, 60});
  EXPECT_EQ(row.accessibleName(), "Source 2 split percentage");
  std::vector<QString> titles;
  for (SplitValue v : SplitValueControlRow::kOptions) titles.push_back(row.option(v)->text());
  EXPECT_EQ(titles, (std::vector<QString>{"100", "75", "50", "25", "0"}));

  const QColor panel = VornaPalette::panelBackground();
  // Grabs the row anew on each call, so the same helper sees the colours after a later setState().
  auto fillOf = [&](SplitValue v) { return grabOf(row).pixel(row.option(v)->mapTo(&row, QPoint(3, 18))); };
  // The fills are translucent, so the expected colour is the fill mixed with the panel behind it:
  // accent at 0.78 for the chosen option, white at 0.08 for another.
  EXPECT_LE(test::colourDistance(fillOf(SplitValue::twentyFive), test::blend(VornaPalette::accent(), 0.78, panel)), 3);
  EXPECT_LE(test::colourDistance(fillOf(SplitValue::fifty), test::blend(Qt::white, 0.08, panel)), 3);
  EXPECT_TRUE(row.option(SplitValue::twentyFive)->isChecked());

  // The value is the same as before, but with a popup on no option is shown as chosen, not even
  // 25.
  row.setState(SplitValue::twentyFive, true);
  for (SplitValue v : SplitValueControlRow::kOptions) {
    EXPECT_FALSE(row.option(v)->isChecked());
    EXPECT_LE(test::colourDistance(fillOf(v), test::blend(Qt::white, 0.055, panel)), 3) << "dim with a popup";
  }
  QTest::mouseClick(row.option(SplitValue::hundred), Qt::LeftButton);
  EXPECT_EQ(chosen, std::vector<SplitValue>{SplitValue::hundred}) << "still clickable";

  // Narrower than two cells and their spacing: one option per line.
  row.resize(100, row.heightForWidth(100));
  QCoreApplication::processEvents();
  // With one option per line the next one starts a cell height of 36 and a spacing of 8 lower, 44
  // in all.
  EXPECT_EQ(row.option(SplitValue::seventyFive)->y() - row.option(SplitValue::hundred)->y(), 36 + 8);
  EXPECT_EQ(row.option(SplitValue::hundred)->width(), 100);
}

}  // namespace
}  // namespace vorna
