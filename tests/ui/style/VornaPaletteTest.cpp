/*
 * Pins the palette to fixed numbers and to itself: a table of colours is compared channel by
 * channel, the named roles are compared with the colours they repeat, and the widget palette is
 * judged by lightness. The accessors return references, so the tests can compare addresses as well
 * as values.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/style/VornaPalette.hpp"

namespace vorna {
namespace {

// Stores the accessor instead of its colour, so that the test can call it twice and compare the
// addresses returned.
struct FixedColour {
  const char* what;
  const QColor& (*read)();
  double r, g, b;
};

TEST(VornaPalette, FixedColoursAreExactOpaqueSrgb) {
  const FixedColour cases[] = {
      {"windowBackground", &VornaPalette::windowBackground, 0.035, 0.039, 0.045},
      {"panelBackground", &VornaPalette::panelBackground, 0.075, 0.082, 0.095},
      {"canvasBackground", &VornaPalette::canvasBackground, 0.015, 0.017, 0.02},
      {"recording", &VornaPalette::recording, 1.0, 0.24, 0.34},
      {"laneViolet", &VornaPalette::laneViolet, 0.58, 0.48, 0.94},
      {"laneBlue", &VornaPalette::laneBlue, 0.2, 0.62, 0.92},
      {"laneTeal", &VornaPalette::laneTeal, 0.16, 0.76, 0.58},
      {"laneCoral", &VornaPalette::laneCoral, 0.98, 0.46, 0.32},
      {"laneAmber", &VornaPalette::laneAmber, 0.95, 0.74, 0.24},
      {"highlight", &VornaPalette::highlight, 1.0, 0.9, 0.24},
  };
  for (const FixedColour& c : cases) {
    SCOPED_TRACE(c.what);
    const QColor& colour = c.read();
    EXPECT_EQ(colour.spec(), QColor::Rgb);
    // QColor keeps 16 bits a channel, so 0.035 comes back within about 0.00001. Rounded to 8 bits
    // it would be 9/255 = 0.0353, which is outside this tolerance.
    EXPECT_NEAR(colour.redF(), c.r, 1e-4);
    EXPECT_NEAR(colour.greenF(), c.g, 1e-4);
    EXPECT_NEAR(colour.blueF(), c.b, 1e-4);
    EXPECT_EQ(colour.alphaF(), 1.0f);
    EXPECT_EQ(&c.read(), &colour) << "made once and kept";
  }
}

TEST(VornaPalette, NamedColoursAndTheirRoles) {
  // Comparing QColor values includes alpha, so an opaque grey that looks alike on a dark
  // background would fail.
  EXPECT_EQ(VornaPalette::hairline(), QColor::fromRgbF(1, 1, 1, 0.08f)) << "white at 0.08, not a grey";
  EXPECT_EQ(VornaPalette::accent(), VornaPalette::systemGreen());
  EXPECT_EQ(VornaPalette::source2(), VornaPalette::accent());
  EXPECT_NE(&VornaPalette::source2(), &VornaPalette::accent()) << "two entries of one value";
  EXPECT_EQ(VornaPalette::source1(), VornaPalette::systemBlue());
  EXPECT_EQ(VornaPalette::warning(), VornaPalette::systemOrange());
  EXPECT_NE(VornaPalette::recording(), VornaPalette::systemRed());
  EXPECT_NEAR(VornaPalette::withOpacity(VornaPalette::accent(), 0.18).alphaF(), 0.18, 1e-3);
}

TEST(VornaPalette, DarkFusionPaletteIsDarkWithLightText) {
  const QPalette p = darkFusionPalette();
  EXPECT_LT(p.color(QPalette::Window).lightnessF(), 0.1);
  EXPECT_GT(p.color(QPalette::WindowText).lightnessF(), 0.85);
  EXPECT_EQ(p.color(QPalette::Highlight), VornaPalette::accent());
  // Disabled text has to be darker than enabled text, as the background here is dark.
  EXPECT_LT(p.color(QPalette::Disabled, QPalette::Text).lightnessF(), p.color(QPalette::Text).lightnessF());
}

}  // namespace
}  // namespace vorna
