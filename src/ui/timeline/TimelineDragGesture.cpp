/*
 * Holds the start point, threshold and drag flag of one press: press() sets them, move() and
 * release() measure from that start, and release() or cancel() returns to idle.
 */
#include "ui/timeline/TimelineDragGesture.hpp"

#include <cmath>

namespace vorna {

void TimelineDragGesture::press(QPointF point, double threshold) {
  pressed_ = true;
  dragged_ = false;
  pressPoint_ = point;
  threshold_ = threshold;
}

bool TimelineDragGesture::reaches(QPointF point) const {
  const QPointF travel = point - pressPoint_;
  return std::hypot(travel.x(), travel.y()) >= threshold_;
}

bool TimelineDragGesture::move(QPointF point) {
  if (!pressed_ || !reaches(point)) return false;
  dragged_ = true;
  return true;
}

TimelineDragGesture::End TimelineDragGesture::release(QPointF point) {
  if (!pressed_) return End::none;
  const bool dragged = dragged_;
  // Measured afresh, so a release far enough away drops even without an earlier step. With a
  // threshold of 4, dragging to 10 and back to 3 gives clickAfterDrag.
  const bool drop = reaches(point);
  pressed_ = false;
  dragged_ = false;
  if (drop) return End::drop;
  return dragged ? End::clickAfterDrag : End::click;
}

bool TimelineDragGesture::cancel() {
  const bool dragged = pressed_ && dragged_;
  pressed_ = false;
  dragged_ = false;
  return dragged;
}

}  // namespace vorna
