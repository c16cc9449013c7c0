#pragma once

// The click-or-drag decision of one press on a timeline item (a chunk, an audio clip, a
// block, a shape bar or a trim handle), and the rule that no drag outlives its press.
//
// A press becomes a drag step on every move that lies `threshold` points or more (Euclidean,
// inclusive) from where it began; moves nearer than that report nothing, even after earlier
// steps. The release decides by the final distance: a drop at the threshold or beyond, else a
// click. A click after reported steps is `clickAfterDrag`: the owner first clears the drag
// state those steps left, moving nothing, and then treats it as the click. A lost grab, a
// window deactivation or a hidden view cancel the press: `cancel()` says whether steps were
// reported, so the owner clears their state and calls nothing. Main thread only.

#include <QPointF>

namespace vorna {

class TimelineDragGesture {
 public:
  enum class End { none, click, clickAfterDrag, drop };

  void press(QPointF point, double threshold);
  bool isPressed() const { return pressed_; }
  // Whether some move of this press was a drag step.
  bool hasDragged() const { return dragged_; }
  QPointF pressPoint() const { return pressPoint_; }

  // Whether this move is a drag step.
  bool move(QPointF point);
  // How the press ends; the gesture is idle afterwards.
  End release(QPointF point);
  // Ends the press without a result; true when drag steps had been reported.
  bool cancel();

 private:
  bool reaches(QPointF point) const;

  bool pressed_ = false;
  bool dragged_ = false;
  QPointF pressPoint_;
  double threshold_ = 0;
};

}  // namespace vorna
