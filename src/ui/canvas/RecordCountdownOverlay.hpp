#pragma once

// The record countdown over the canvas: a dark veil on the translucent material and the
// number in large white digits with a soft shadow. It enters and leaves by scaling from
// 0.94 about its centre with a fade, and a new number cross-fades with the old one. Takes no
// pointer input.

#include <QRectF>
#include <optional>

class QPainter;

namespace vorna {

class DropShadowCache;

struct CountdownAppearance {
  int value = 0;                     // the number shown
  std::optional<int> previousValue;  // the number fading out, while a change runs
  double digitProgress = 1;          // 0...1 of the cross-fade to `value`
  double presence = 0;               // 0 (gone) ... 1 (fully in)
};

// The countdown's digits: "%lld" of the value.
QString countdownText(int value);

void paintRecordCountdownOverlay(QPainter& painter, const QRectF& rect, const CountdownAppearance& appearance,
                                 DropShadowCache& shadows, double devicePixelRatio);

}  // namespace vorna
