/*
 * Checks the option buttons and section cards of the control panel by their widget state and by
 * their colours on screen. Each widget is shown on a panel first, because visibility, sizes and
 * clicks depend on that, and is then grabbed as an image. Expected colours come from blending
 * white over the panel background, with a small tolerance for rounding.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "ControlsTestSupport.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/controls/PopupControlGroup.hpp"
#include "ui/controls/PopupOptionButton.hpp"

namespace vorna {
namespace {

using test::blend;
using test::colourDistance;
using test::grabOf;
using test::showOnPanel;

TEST(PopupOptionButton, SelectionIsTheCheckedStateAndAClickOnlyReports) {
  // The group becomes the parent of the options added to it and deletes them with itself, so the
  // raw pointers must not be used after it.
  PopupControlGroup group("Position");
  auto* left = new PopupOptionButton("TL", "arrow.up.left");
  auto* right = new PopupOptionButton("TR", "arrow.up.right");
  group.addOption(left);
  group.addOption(right);
  right->setSelected(true);
  showOnPanel(group, {300, 70});

  EXPECT_EQ(left->width(), right->width()) << "options share the group's width";
  EXPECT_EQ(left->height(), PopupOptionButton::kHeight);
  const QImage image = grabOf(group);
  test::saveGrabForReview(image, "popup-option-group");
  // The sample point lies just inside the button's left edge, clear of its icon and text. It is
  // mapped to the group because the image is of the whole group.
  const QPoint leftEdge = left->mapTo(&group, QPoint(3, 18));
  const QPoint rightEdge = right->mapTo(&group, QPoint(3, 18));
  EXPECT_LE(colourDistance(image.pixel(rightEdge), VornaPalette::accent().rgb()), 3);
  EXPECT_LE(colourDistance(image.pixel(leftEdge), blend(Qt::white, 0.08, VornaPalette::panelBackground())), 3);

  // A checkable Qt button normally toggles itself when clicked. Here the click may only emit the
  // signal, and both buttons keep their state until setSelected is called.
  QSignalSpy clicks(left, &QAbstractButton::clicked);
  QTest::mouseClick(left, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(left->isSelected()) << "the model decides the selection";
  EXPECT_TRUE(right->isChecked());
}

TEST(ControlSectionView, TrailingItemIsTheActionElseTheSubtitleElseNothing) {
  int actions = 0;
  struct Case {
    const char* what;
    std::optional<QString> subtitle;
    std::optional<QString> symbol;
    bool withAction;
    bool showsAction;
    bool showsSubtitle;
  };
  // The action button needs both a symbol and a callback. A symbol alone gives way to the
  // subtitle, or to nothing if there is none.
  const std::vector<Case> cases = {
      {"action over subtitle", "2 shapes", "plus", true, true, false},
      {"symbol without action: subtitle", "75 / 25", "plus", false, false, true},
      {"subtitle alone", "Off", std::nullopt, false, false, true},
      {"nothing", std::nullopt, "plus", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlSectionHeader header{"Shapes", c.subtitle, "square.on.circle", false, c.symbol, std::nullopt, {}};
    if (c.withAction) header.headerAction = [&] { ++actions; };
    ControlSectionView card(header, new QLabel("content"));
    showOnPanel(card, {320, 120});
    EXPECT_EQ(card.headerActionButton()->isVisible(), c.showsAction);
    EXPECT_EQ(card.subtitleLabel()->isVisible(), c.showsSubtitle);
    if (c.showsSubtitle) {
      EXPECT_EQ(card.subtitleLabel()->text(), *c.subtitle);
    }
    if (c.showsAction) {
      EXPECT_EQ(card.headerActionButton()->toolTip(), "Shapes") << "help falls back to the title";
      EXPECT_EQ(card.headerActionButton()->size(), QSize(22, 22));
      QTest::mouseClick(card.headerActionButton(), Qt::LeftButton);
      // The counter is shared by all cases and reaches 1 because a single case has an action;
      // another one would need it reset.
      EXPECT_EQ(actions, 1);
    }
    // The card: white at 0.055 over the panel inside its stroke.
    const QImage image = grabOf(card);
    if (c.showsAction) test::saveGrabForReview(image, "section-card");
    // Six pixels in from the lower left corner is past the stroke and clear of the content, so
    // only the card's fill is measured.
    EXPECT_LE(
        colourDistance(image.pixel(6, image.height() - 6), blend(Qt::white, 0.055, VornaPalette::panelBackground())),
        3);
  }
}

TEST(ControlSectionView, AGivenHelpTextAndALiteralTitle) {
  // A label left to detect its format would render this title as bold text, so the card has to set
  // plain text for the tags to appear as typed. It also has to accept having no content widget.
  ControlSectionView card({"<b>Layout</b>", std::nullopt, "rectangle.split.2x1", false, "plus", "Add shape", [] {}},
                          nullptr);
  EXPECT_EQ(card.headerActionButton()->toolTip(), "Add shape");
  EXPECT_EQ(card.headerActionButton()->accessibleName(), "Add shape");
  EXPECT_EQ(card.titleLabel()->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace vorna
