/*
 * Builds the interface's two easing curves and runs a 0 to 1 progress along one of them. A running
 * animation calls back on each value change and is owned by the given object; with no duration the
 * callback runs once, before the function returns.
 */
#include "ui/style/Animation.hpp"

#include <QPointF>

namespace vorna {

QEasingCurve easeInOutCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

QEasingCurve easeOutCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

QVariantAnimation* startProgressAnimation(QObject* owner, int durationMs, const QEasingCurve& curve,
                                          std::function<void(double)> onProgress) {
  if (durationMs <= 0) {
    onProgress(1.0);
    return nullptr;
  }
  auto* animation = new QVariantAnimation(owner);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(durationMs);
  animation->setEasingCurve(curve);
  QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                   [onProgress](const QVariant& value) { onProgress(value.toDouble()); });
  // The animation deletes itself when it stops, so a caller that keeps the returned pointer must
  // not use it after that.
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}

}  // namespace vorna
