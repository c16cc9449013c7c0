#pragma once

// The interface's text styles, all set in Inter. Sizes are in pixels (the interface's
// points), so text measures the same on every screen and in offscreen images. Inter has no
// rounded design; the rounded styles use Inter too. Digits that must not shift while they
// count use the monospaced font (DejaVu Sans Mono).

#include <QFont>

namespace vorna {

enum class TextStyle { title3, headline, body, subheadline, caption, caption2 };

enum class TextWeight { regular, medium, semibold, bold, heavy, black };

inline constexpr const char* kInterFamily = "Inter";
inline constexpr const char* kMonospacedDigitsFamily = "DejaVu Sans Mono";

// The size in pixels of a text style: title 3 15, headline 13, body 13, subheadline 11,
// caption 10, caption 2 9.
int textStylePixelSize(TextStyle style);

// The font of a text style, in its own weight (headline is semibold, the rest regular)
// unless a weight is given.
QFont textFont(TextStyle style);
QFont textFont(TextStyle style, TextWeight weight);

// Inter at `pixelSize` (rounded to whole pixels, at least 1) and `weight`.
QFont systemFont(double pixelSize, TextWeight weight = TextWeight::regular);

// Monospaced digits at `pixelSize` and `weight`.
QFont monospacedDigitsFont(double pixelSize, TextWeight weight = TextWeight::regular);

QFont::Weight qtWeight(TextWeight weight);

}  // namespace vorna
