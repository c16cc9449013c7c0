/*
 * Turns a text style or a plain pixel size into a QFont. The public functions that return a font
 * choose family, size and weight, then end in fontOf, so rounding and hinting are decided in one
 * place.
 */
#include "ui/style/TextStyles.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

QFont fontOf(const char* family, double pixelSize, TextWeight weight) {
  QFont font(QString::fromLatin1(family));
  // QFont rejects a pixel size of zero or below, so the rounded value is held at 1 or more: 12.5
  // becomes 13 and 0.3 becomes 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(qtWeight(weight));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace

QFont::Weight qtWeight(TextWeight weight) {
  switch (weight) {
    case TextWeight::regular:
      return QFont::Normal;
    case TextWeight::medium:
      return QFont::Medium;
    case TextWeight::semibold:
      return QFont::DemiBold;
    case TextWeight::bold:
      return QFont::Bold;
    case TextWeight::heavy:
      return QFont::ExtraBold;
    case TextWeight::black:
      return QFont::Black;
  }
  return QFont::Normal;
}

int textStylePixelSize(TextStyle style) {
  switch (style) {
    case TextStyle::title3:
      return 15;
    case TextStyle::headline:
    case TextStyle::body:
      return 13;
    case TextStyle::subheadline:
      return 11;
    case TextStyle::caption:
      return 10;
    case TextStyle::caption2:
      return 9;
  }
  return 13;
}

QFont textFont(TextStyle style) {
  // Headline and body share 13 pixels, so weight alone tells them apart.
  return textFont(style, style == TextStyle::headline ? TextWeight::semibold : TextWeight::regular);
}

QFont textFont(TextStyle style, TextWeight weight) { return fontOf(kInterFamily, textStylePixelSize(style), weight); }

QFont systemFont(double pixelSize, TextWeight weight) { return fontOf(kInterFamily, pixelSize, weight); }

QFont monospacedDigitsFont(double pixelSize, TextWeight weight) {
  return fontOf(kMonospacedDigitsFamily, pixelSize, weight);
}

}  // namespace vorna
