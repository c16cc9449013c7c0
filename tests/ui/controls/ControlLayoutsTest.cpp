/*
 * Checks two layouts: one wraps its children into rows of equally wide cells, the other sets them
 * side by side at equal widths and the full row height. The geometry functions are called directly
 * with doubles, which allows infinite, NaN and huge widths. The layout classes run through
 * LaidOut, which asks for the height at a width and then sets the geometry, so their results are
 * whole pixels and no window has to be shown.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <limits>
#include <memory>
#include <vector>

#include "ControlsTestSupport.hpp"
#include "ui/controls/ControlLayoutGeometry.hpp"
#include "ui/controls/EqualHeightHStack.hpp"
#include "ui/controls/EqualWidthWrappingHStack.hpp"

namespace vorna {
namespace {

// A child of a fixed natural size whose height does not depend on its width.
class FixedChild : public QWidget {
 public:
  FixedChild(QSize hint, QWidget* parent) : QWidget(parent), hint_(hint) {}
  QSize sizeHint() const override { return hint_; }

 private:
  QSize hint_;
};

// A host of `n` children of natural size 40 x 36 in a layout, laid out at `width`.
template <class Layout>
struct LaidOut {
  QWidget host;
  Layout* layout;
  std::vector<QWidget*> children;

  // The host takes ownership of the layout and is the parent of each child, so the raw pointers
  // stay valid as long as the host lives and nothing is deleted by hand.
  LaidOut(Layout* l, std::vector<QSize> hints) : layout(l) {
    host.setLayout(layout);
    for (QSize hint : hints) {
      children.push_back(new FixedChild(hint, &host));
      layout->addWidget(children.back());
    }
  }
  void layOut(int width) {
    // QLayout::heightForWidth() may return -1 for a layout without such a height, hence the lower
    // bound of 0 in the rectangle.
    const int height = layout->heightForWidth(width);
    layout->setGeometry(QRect(0, 0, width, std::max(height, 0)));
  }
};

// The default width of 40 lies below the minimum cell width of 48 used in the tests, so the
// minimum decides how many cells fit.
std::vector<QSize> items(int n, QSize hint = {40, 36}) { return std::vector<QSize>(static_cast<std::size_t>(n), hint); }

// The column count is the whole part of (width + spacing) / (minimum + spacing), at least 1 and at
// most the item count. For 200 that is 208 / 56, so 3 columns of (200 - 16) / 3 = 61.333. The two
// items left over share their own row at (200 - 8) / 2 = 96. A single column never gets narrower
// than 48, even when the bounds are.
TEST(EqualWidthWrappingHStack, RowsAndCellsOfFiveItemsByWidth) {
  struct Case {
    const char* what;
    int width;
    std::size_t columns;
    std::vector<double> cellWidths;  // per child, in order
    std::vector<int> rowOf;          // per child
  };
  const std::vector<Case> cases = {
      {"300: one row of five", 300, 5, {53.6, 53.6, 53.6, 53.6, 53.6}, {0, 0, 0, 0, 0}},
      {"200: three, then a wider two", 200, 3, {61.333, 61.333, 61.333, 96, 96}, {0, 0, 0, 1, 1}},
      {"100: two would need 104", 100, 1, {100, 100, 100, 100, 100}, {0, 1, 2, 3, 4}},
      {"40: one column of 48 wider than the bounds", 40, 1, {48, 48, 48, 48, 48}, {0, 1, 2, 3, 4}},
      {"0: one column of 48", 0, 1, {48, 48, 48, 48, 48}, {0, 1, 2, 3, 4}},
  };
  // Spacing between cells, spacing between rows, minimum cell width.
  const WrappingMetrics metrics{8, 8, 48};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wrappingColumnCount(metrics, 5, c.width), c.columns);
    LaidOut<EqualWidthWrappingHStack> row(new EqualWidthWrappingHStack(metrics), items(5));
    row.layOut(c.width);
    for (std::size_t i = 0; i < 5; ++i) {
      const QRect g = row.children[i]->geometry();
      // Cell widths are fractional but widgets sit on whole pixels, so a deviation of up to one
      // pixel is accepted.
      EXPECT_NEAR(g.width(), c.cellWidths[i], 1.0) << "child " << i;
      EXPECT_EQ(g.height(), 36);
      EXPECT_EQ(g.y(), c.rowOf[i] * (36 + 8)) << "child " << i;
    }
    const int rows = c.rowOf.back() + 1;
    EXPECT_EQ(row.layout->heightForWidth(c.width), rows * 36 + (rows - 1) * 8);
  }
  // Cells of one row touch at their spacing, in pixels.
  LaidOut<EqualWidthWrappingHStack> row(new EqualWidthWrappingHStack(metrics), items(5));
  row.layOut(300);
  // QRect::right() is left + width - 1, hence the extra 1 taken off to get the gap. The gap must
  // be exactly 8 although the cells are 53.6 wide.
  for (std::size_t i = 1; i < 5; ++i)
    EXPECT_EQ(row.children[i]->geometry().left() - row.children[i - 1]->geometry().right() - 1, 8);
}

TEST(EqualWidthWrappingHStack, ThreeItemsShareTheWidthAndNoProposalFitsOneRow) {
  const WrappingMetrics metrics{8, 8, 48};
  // Two gaps of 8 leave 284 for three cells.
  EXPECT_NEAR(wrappingCellWidth(metrics, 3, 300), 94.667, 0.001);
  LaidOut<EqualWidthWrappingHStack> three(new EqualWidthWrappingHStack(metrics), items(3));
  three.layOut(300);
  EXPECT_NEAR(three.children[2]->geometry().width(), 94.667, 1.0);

  // Natural widths 40 (below the minimum) and 70: 48 + 70 + 48 + spacing 16.
  LaidOut<EqualWidthWrappingHStack> natural(new EqualWidthWrappingHStack(metrics),
                                            {QSize(40, 20), QSize(70, 30), QSize(10, 20)});
  EXPECT_EQ(natural.layout->sizeHint(), QSize(182, 30));
  EXPECT_EQ(natural.layout->heightForWidth(QWIDGETSIZE_MAX), 30) << "an unbounded width is no proposal";
}

// At 200 the five children split into three and two. The 90 of the second child sets the first
// row's height, so the second row starts at 90 + 8 = 98 and keeps its own height of 36.
TEST(EqualWidthWrappingHStack, ATallChildMakesOnlyItsOwnRowTall) {
  LaidOut<EqualWidthWrappingHStack> rows(new EqualWidthWrappingHStack({8, 8, 48}),
                                         {QSize(40, 36), QSize(40, 90), QSize(40, 36), QSize(40, 36), QSize(40, 36)});
  rows.layOut(200);
  EXPECT_EQ(rows.children[0]->geometry().height(), 90) << "neighbours get the row's height";
  EXPECT_EQ(rows.children[3]->geometry().y(), 98);
  EXPECT_EQ(rows.children[3]->geometry().height(), 36);
}

TEST(ControlLayoutGeometry, DegenerateInputsGiveDefinedSizes) {
  const MeasureChild none = [](std::size_t, std::optional<double>) { return LayoutSize{}; };
  // Takes the proposed width, or 1e9 without a proposal, and is always 1e6 tall, so a child's size
  // leaking into an empty layout would show.
  const MeasureChild huge = [](std::size_t, std::optional<double> w) { return LayoutSize{w.value_or(1e9), 1e6}; };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    WrappingMetrics metrics;
    std::size_t items;
    double width;
    std::size_t columns;
  };
  // Covers widths and metrics for which the column division has no usable result: a zero or
  // negative divisor, NaN, or a quotient too large for an integer. Converting such a quotient to
  // an integer is undefined in C++, so it has to be limited to the item count first.
  const std::vector<Case> cases = {
      {"no items", {8, 8, 48}, 0, 300, 1},
      {"negative width", {8, 8, 48}, 5, -500, 1},
      {"infinite width fits all", {8, 8, 48}, 5, inf, 5},
      {"not a number", {8, 8, 48}, 5, nan, 1},
      {"spacing plus minimum zero", {0, 8, 0}, 5, 300, 1},
      {"spacing plus minimum negative", {-10, 8, 4}, 5, 300, 1},
      {"quotient beyond every integer", {8, 8, 48}, 3, 1e300, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wrappingColumnCount(c.metrics, c.items, c.width), c.columns);
    // A NaN width fails this check too, since comparisons with NaN are false.
    for (const LayoutRect& r : wrappingPlacements(c.metrics, c.items, {0, 0, c.width, 100}, none))
      EXPECT_GE(r.width, 0);
  }
  EXPECT_EQ(wrappingSize({8, 8, 48}, 0, 300, huge), (LayoutSize{0, 0}));
  EXPECT_TRUE(wrappingPlacements({8, 8, 48}, 0, {0, 0, 300, 100}, huge).empty());
  EXPECT_EQ(wrappingSize({8, 8, 48}, 1, 300, huge).height, 1e6) << "one huge child";
  EXPECT_EQ(equalHeightRowSize(0, 16, 300, huge), (LayoutSize{0, 0}));
  EXPECT_TRUE(equalHeightRowPlacements(0, 16, {0, 0, 300, 100}).empty());
  // The width comes before the spacing here, unlike in equalHeightRowSize(). The gaps alone exceed
  // the width, and the result stops at 0.
  EXPECT_EQ(equalHeightItemWidth(3, -100, 16), 0);
  EXPECT_EQ(equalHeightRowSize(2, 16, inf, none).width, 0) << "infinite width: the natural widths";
}

// Each child gets (316 - 16) / 2 = 150, so the second starts at 150 + 16 = 166. Both take the
// height of the taller one, 80.
TEST(EqualHeightHStack, EqualWidthsFullHeightAndNeverNegative) {
  LaidOut<EqualHeightHStack> pair(new EqualHeightHStack(16), {QSize(100, 50), QSize(130, 80)});
  pair.layOut(316);
  EXPECT_EQ(pair.children[0]->geometry(), QRect(0, 0, 150, 80));
  EXPECT_EQ(pair.children[1]->geometry(), QRect(166, 0, 150, 80));
  EXPECT_EQ(pair.layout->sizeHint(), QSize(230, 80)) << "the natural widths without the spacing";

  // The spacing of 16 is wider than the whole row, which would leave -6 to share; the widths
  // become 0 instead.
  pair.layOut(10);
  EXPECT_EQ(pair.children[0]->geometry().width(), 0);
  EXPECT_EQ(pair.children[1]->geometry().width(), 0);

  LaidOut<EqualHeightHStack> empty(new EqualHeightHStack(16), {});
  EXPECT_EQ(empty.layout->sizeHint(), QSize(0, 0));
  EXPECT_EQ(empty.layout->heightForWidth(300), 0);
}

}  // namespace
}  // namespace vorna
