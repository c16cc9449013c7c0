#pragma once

// The interface's two animation timings: ease-in-out over 0.28 s for layout changes and
// ease-out over 0.18 s for quick state changes, both as cubic Bézier curves. Widgets that
// animate take an AnimationDurations value, so tests can run them with no duration at all.

#include <QEasingCurve>
#include <QVariantAnimation>
#include <functional>

namespace vorna {

struct AnimationDurations {
  int easeInOutMs = 280;
  int easeOutMs = 180;

  // Everything jumps to its end at once.
  static constexpr AnimationDurations none() { return {0, 0}; }
  friend bool operator==(const AnimationDurations&, const AnimationDurations&) = default;
};

// Cubic Bézier (0.42, 0, 0.58, 1).
QEasingCurve easeInOutCurve();
// Cubic Bézier (0, 0, 0.58, 1).
QEasingCurve easeOutCurve();

// An animation of a progress from 0 to 1 over `durationMs` along `curve`, owned by `owner`,
// calling `onProgress` with the eased progress on every step and once with 1 at the end.
// A duration of 0 or less calls `onProgress(1)` at once and returns null.
QVariantAnimation* startProgressAnimation(QObject* owner, int durationMs, const QEasingCurve& curve,
                                          std::function<void(double)> onProgress);

}  // namespace vorna
