// Who gets a press on the canvas when shapes lie on it: the selected shape's editor first,
// then what is seen on top (popup block, shapes, base blocks).
#include <gtest/gtest.h>

#include "ShapeTestSupport.hpp"

namespace vorna {
namespace {

using test::frame;
using test::makeShape;
using test::ShapeHost;

// Two shapes side by side on the upper slot, the first one older.
std::vector<ShapeClip> twoShapes() {
  // The shapes span x 0.1 to 0.4 and 0.6 to 0.9, both at y 0.1 to 0.2, so their middles are (0.25,
  // 0.15) and (0.75, 0.15), and the rest of the upper slot is free for presses on the block
  // beneath.
  return {makeShape(frame(0.1, 0.1, 0.3, 0.1), ShapeStyle::solid, ShapeColor::red, ShapeKind::rectangle, 1),
          makeShape(frame(0.6, 0.1, 0.3, 0.1), ShapeStyle::bordered, ShapeColor::cyan, ShapeKind::ellipse, 2)};
}

TEST(ShapeRouting, ClicksSelectToggleAndDeselect) {
  ShapeHost host(twoShapes());
  host.click(host.at(0.25, 0.15));
  ASSERT_EQ(host.selects.size(), 1u);
  EXPECT_EQ(host.selects[0].id, host.shape(0).id);
  EXPECT_EQ(host.inputs.selectedShapeID, host.shape(0).id);

  host.click(host.at(0.25, 0.15));
  EXPECT_EQ(host.selects.size(), 2u) << "a click on the selected shape goes to the model, which toggles it";
  EXPECT_FALSE(host.inputs.selectedShapeID);

  host.click(host.at(0.75, 0.15));  // the inside of the bordered ellipse counts
  EXPECT_EQ(host.inputs.selectedShapeID, host.shape(1).id);
  host.click(host.at(0.25, 0.15));
  EXPECT_EQ(host.deselects, 1) << "with a shape selected, a click on another one only clears the selection";
  EXPECT_FALSE(host.inputs.selectedShapeID);
  host.click(host.at(0.25, 0.15));
  EXPECT_EQ(host.inputs.selectedShapeID, host.shape(0).id) << "the second click selects it";

  host.click(host.at(0.5, 0.8));
  EXPECT_EQ(host.deselects, 2) << "a click elsewhere clears the selection";
  // The four are the first selection, the toggle, the ellipse and the first shape again. The two
  // clicks that only cleared the selection went to the deselect callback and add nothing here.
  EXPECT_EQ(host.selects.size(), 4u);
}

// The drag runs at y = 0.35, below both shapes but still in the upper slot, so it is the selection
// alone that decides whether the block gets it.
TEST(ShapeRouting, FramingDragsAreBlockedWhileAShapeIsSelected) {
  ShapeHost host(twoShapes());
  host.drag(host.at(0.5, 0.35), host.at(0.3, 0.35));
  EXPECT_GT(host.framingReports, 0) << "without a selection the block takes the drag";

  host.framingReports = 0;
  host.select(0);
  host.drag(host.at(0.5, 0.35), host.at(0.3, 0.35));
  EXPECT_EQ(host.framingReports, 0);
  EXPECT_EQ(host.deselects, 0) << "a drag is not a click";
  EXPECT_TRUE(host.updates.empty());
}

TEST(ShapeRouting, ADragOnAnUnselectedShapeDoesNothing) {
  ShapeHost host(twoShapes());
  host.drag(host.at(0.25, 0.15), host.at(0.25, 0.3));
  EXPECT_TRUE(host.selects.empty());
  EXPECT_EQ(host.framingReports, 0) << "the press belongs to the shape";
  EXPECT_EQ(host.deselects, 0);
}

TEST(ShapeRouting, WithoutEditingTheSelectedShapeShowsNoChromeAndDoesNotMove) {
  ShapeHost host(twoShapes());
  host.inputs.canEditShapes = false;
  host.apply();
  // Taken before anything is selected, so it shows the shapes without chrome and serves as the
  // reference for both comparisons below.
  const QImage bare = host.canvas.grabCanvas();
  host.click(host.at(0.25, 0.15));
  ASSERT_EQ(host.inputs.selectedShapeID, host.shape(0).id) << "still selectable";
  EXPECT_EQ(host.canvas.grabCanvas(), bare) << "no chrome";

  host.drag(host.at(0.25, 0.15), host.at(0.25, 0.4));
  EXPECT_TRUE(host.updates.empty());
  EXPECT_EQ(host.inputs.selectedShapeID, host.shape(0).id) << "a drag is no click either";
  // Only the resulting selection is checked, as either the select callback's toggle or the
  // deselect callback would lead to it.
  host.click(host.at(0.25, 0.15));
  EXPECT_FALSE(host.inputs.selectedShapeID) << "a click on it clears the selection";

  host.inputs.canEditShapes = true;
  host.select(0);
  const QImage chrome = host.canvas.grabCanvas();
  const QPoint corner = host.at(0.1, 0.1).toPoint();
  EXPECT_GT(test::luminance(chrome.pixel(corner)), 220) << "a white handle on the corner";
  EXPECT_NE(chrome.pixel(corner), bare.pixel(corner));
}

TEST(ShapeRouting, APopupAboveAShapeTakesThePress) {
  ShapeHost host({makeShape(frame(0.5, 0.6, 0.5, 0.4))});
  host.inputs.composition.popup = PopupState{SourceID::source1, SourceID::source2, PopupPosition::bottomRight,
                                             PopupSize::large, PopupShape::circle};
  host.apply();
  const LayoutInstructions layout = host.canvas.view.displayedLayout();
  // The popup is the last source of the layout. Its frame is read from the view, so the click
  // follows the popup wherever the layout places it.
  const Rect popup = layout.sources.back().frame;
  host.click({popup.midX(), popup.midY()});
  EXPECT_TRUE(host.selects.empty());
  EXPECT_EQ(host.deselects, 1) << "the popup block's click";
  // This is about 7 points right of and 13 below the shape's top-left corner, so the press is on
  // the shape.
  host.click(host.at(0.52, 0.62));  // outside the circle's bounds
  EXPECT_EQ(host.selects.size(), 1u);
}

// The host gets the shapes in neither creation nor drawing order, so a hit test that went by list
// position would fail. The last point, (0.4, 0.35), lies in all three shapes and must find the
// newer solid one.
TEST(ShapeRouting, TheTopmostShapeIsHitAndPixelatedOnesLieBeneath) {
  ShapeClip pixelated =
      makeShape(frame(0.2, 0.2, 0.4, 0.2), ShapeStyle::pixelated, ShapeColor::white, ShapeKind::rectangle, 9);
  ShapeClip older = makeShape(frame(0.3, 0.25, 0.4, 0.2), ShapeStyle::solid, ShapeColor::red, ShapeKind::rectangle, 1);
  ShapeClip newer = makeShape(frame(0.35, 0.3, 0.1, 0.1), ShapeStyle::solid, ShapeColor::cyan, ShapeKind::rectangle, 2);
  ShapeHost host({pixelated, newer, older});
  const struct {
    QPointF at;
    Uuid expected;
  } cases[] = {
      {host.at(0.25, 0.22), pixelated.id},
      {host.at(0.5, 0.27), older.id},  // over the pixelated one, which was made later
      {host.at(0.4, 0.35), newer.id},
  };
  for (const auto& c : cases) {
    // With a shape still selected, a click on another one would only clear the selection and
    // record no select.
    host.inputs.selectedShapeID.reset();
    host.apply();
    host.click(c.at);
    ASSERT_FALSE(host.selects.empty());
    EXPECT_EQ(host.selects.back().id, c.expected);
  }
}

}  // namespace
}  // namespace vorna
