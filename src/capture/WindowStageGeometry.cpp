/*
 * Computes where a window should go, from rectangles alone; the screen environment is only read,
 * and no window is moved here. Both actions first settle on a screen's visible frame, falling back
 * step by step until some rectangle is available. They then choose a size, place it, clamp the
 * position to the margins and round last, so that fractions do not build up between steps.
 * Auto-resize may change the size, while staging keeps the size it is given and changes only the
 * position.
 */
#include "capture/WindowStageGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace vorna::window_stage {

namespace {

// The right and bottom edges are excluded, so a point on the border of two adjoining screens
// belongs to one: with screens at 0 to 1920 and 1920 to 3840, x = 1920 lies on the second.
bool contains(Rect r, Point p) { return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY(); }

double overlapLength(double minA, double maxA, double minB, double maxB) {
  // Spans 0 to 100 and 80 to 200 share 20. Disjoint spans would give a negative length, and two of
  // those multiplied would look like a real area, hence the floor of zero.
  return std::max(0.0, std::min(maxA, maxB) - std::max(minA, minB));
}

double intersectionArea(Rect a, Rect b) {
  return overlapLength(a.minX(), a.maxX(), b.minX(), b.maxX()) * overlapLength(a.minY(), a.maxY(), b.minY(), b.maxY());
}

// Strict comparisons mean that rectangles which merely touch along an edge do not intersect.
bool intersects(Rect a, Rect b) {
  return std::max(a.minX(), b.minX()) < std::min(a.maxX(), b.maxX()) &&
         std::max(a.minY(), b.minY()) < std::min(a.maxY(), b.maxY());
}

// `value` clamped into [low, high], or `low` when the range is empty.
double clampedOrLow(double value, double low, double high) { return low <= high ? std::clamp(value, low, high) : low; }

}  // namespace

Rect rounded(Rect frame) {
  // Position and size are rounded separately, so the right or bottom edge can shift by up to a
  // pixel: x 10.5 and width 100.5 become 11 and 101, ending at 112 instead of 111.
  return {std::round(frame.x()), std::round(frame.y()), std::round(frame.width()), std::round(frame.height())};
}

std::optional<ScreenGeometry> screenForFrame(const std::vector<ScreenGeometry>& screens, Rect frame) {
  const Point centre{frame.midX(), frame.midY()};
  for (const ScreenGeometry& screen : screens) {
    if (contains(screen.frame, centre) || contains(screen.visibleFrame, centre)) return screen;
  }
  if (screens.empty()) return std::nullopt;
  const ScreenGeometry* best = &screens.front();
  // Starting from the first screen gives a frame that lies off every screen an answer too: all
  // areas are then zero and nothing replaces it.
  double bestArea = intersectionArea(best->frame, frame);
  for (const ScreenGeometry& screen : screens) {
    const double area = intersectionArea(screen.frame, frame);
    if (area > bestArea) {
      best = &screen;
      bestArea = area;
    }
  }
  return *best;
}

Rect stageVisibleFrame(ScreenEnvironment& environment, std::optional<Rect> first, std::optional<Rect> second) {
  const std::vector<ScreenGeometry> screens = environment.screens();
  for (const std::optional<Rect>& frame : {first, second}) {
    if (!frame) continue;
    // With at least one screen this succeeds for any frame, so `second` matters only when `first`
    // is absent.
    if (const auto screen = screenForFrame(screens, *frame)) return screen->visibleFrame;
  }
  if (const auto window = environment.applicationWindow(); window && window->screen) {
    return window->screen->visibleFrame;
  }
  if (const auto main = environment.mainScreen()) return main->visibleFrame;
  return kFallbackVisibleFrame;
}

Rect stageArea(Rect visibleFrame) {
  const Rect v = visibleFrame.standardized();
  const Rect inset(v.x() + kStageMargin, v.y() + kStageMargin, v.width() - 2 * kStageMargin,
                   v.height() - 2 * kStageMargin);
  // A visible frame 30 wide would be left with a width of -2, so the margin is given up
  // altogether.
  return inset.width() > 0 && inset.height() > 0 ? inset : v;
}

std::optional<double> usableAspectRatio(double aspectRatio) {
  // Tested before the clamp because NaN compares false with both bounds and would pass through
  // unchanged. Infinity does clamp, to kMaximumAspectRatio.
  if (std::isnan(aspectRatio)) return std::nullopt;
  return std::clamp(aspectRatio, kMinimumAspectRatio, kMaximumAspectRatio);
}

Rect autoResizeFrame(Rect visibleFrame, std::optional<Rect> reference, double ratio) {
  const Rect area = stageArea(visibleFrame);
  const double areaWidth = std::max(area.width(), 1.0);
  const double areaHeight = std::max(area.height(), 1.0);

  // As large as fits, at the ratio.
  double w = areaWidth;
  double h = areaWidth / ratio;
  // An area wider than the ratio is limited by its height. In an area of 1408 by 868, ratio 1
  // gives 868 by 868, while ratio 2 keeps the full width and gives 1408 by 704.
  if (areaWidth / areaHeight > ratio) {
    w = ratio * areaHeight;
    h = areaHeight;
  }
  // Enlarged to the minimum size only where the enlarged size still fits.
  const double scale = std::max(kMinimumStageWidth / std::max(w, 1.0), kMinimumStageHeight / std::max(h, 1.0));
  if (scale > 1 && w * scale <= areaWidth && h * scale <= areaHeight) {
    w *= scale;
    h *= scale;
  }

  const double centreX = reference ? reference->midX() : area.midX();
  const double x = clampedOrLow(centreX - w / 2, area.minX(), area.maxX() - w);

  const double centredY = area.midY() - h / 2;
  double candidateY = centredY;
  if (reference) {
    // The top edge stays where it was, when the window fits below it.
    candidateY = reference->minY();
    // With that area spanning y 16 to 884 and a height of 704, the lowest possible top is 180: a
    // top of 100 is kept, but one of 200 gives way to the centred 98.
    if (candidateY < area.minY() || candidateY > area.maxY() - h) candidateY = centredY;
  }
  const double y = clampedOrLow(candidateY, area.minY(), area.maxY() - h);
  return rounded(Rect(x, y, w, h));
}

Rect correctiveFrame(Rect visibleFrame, Rect settled, double ratio) {
  const Rect area = stageArea(visibleFrame);
  const Rect e = settled.standardized();
  const double settledRatio = e.width() / std::max(e.height(), 1.0);
  double w = e.width();
  double h = e.width() / ratio;
  // One side is kept and the other shortened: 800 by 600 becomes 600 by 600 for ratio 1 and 800 by
  // 400 for ratio 2.
  if (settledRatio > ratio) {
    w = ratio * e.height();
    h = e.height();
  }
  const double x = clampedOrLow(e.midX() - w / 2, area.minX(), area.maxX() - w);
  const double y = clampedOrLow(e.midY() - h / 2, area.minY(), area.maxY() - h);
  return rounded(Rect(x, y, w, h));
}

std::optional<Rect> stageTargetFrame(ScreenEnvironment& environment, std::optional<Rect> windowFrame) {
  const auto application = environment.applicationWindow();
  if (!application) return std::nullopt;
  const Rect p = application->frame.standardized();

  std::optional<Rect> current = windowFrame;
  std::optional<Rect> visible;
  if (current) {
    if (const auto screen = screenForFrame(environment.screens(), *current)) visible = screen->visibleFrame;
  }
  // Reached when the window's frame is unknown or there are no screens to search; this
  // application's own screen is then the next best choice.
  if (!visible) {
    if (application->screen) {
      visible = application->screen->visibleFrame;
    } else if (const auto main = environment.mainScreen()) {
      visible = main->visibleFrame;
    } else {
      visible = kFallbackVisibleFrame;
    }
    if (!current) {
      current = Rect(visible->midX() - kMinimumStageWidth / 2, visible->minY() + kStageMargin, kMinimumStageWidth,
                     kMinimumStageHeight);
    }
  }
  const Rect v = visible->standardized();
  const Rect c = current->standardized();
  const double w = c.width();
  const double h = c.height();

  const double lo = v.minX() + kStageMargin;
  const double hi = v.maxX() - kStageMargin - w;
  double x = 0;
  // Tested against the screen chosen for the window, which may not be the one this application is
  // on. Without an overlap there is nothing to stand beside, so the window stays on its screen,
  // near its present centre.
  const bool besideApplication = intersects(p, v);
  if (besideApplication) {
    const double right = p.maxX() + kStageMargin;
    const double left = p.minX() - kStageMargin - w;
    // Take a visible frame 0 to 1440 wide and a window of width 500. An application at 100 to 700
    // puts it right, at 716; one at 600 to 1200 leaves room only on the left, at 84. One at 300 to
    // 1100 leaves neither, so x is clamped to 924 and the two overlap.
    if (right + w <= v.maxX() - kStageMargin) {
      x = right;
    } else if (left >= v.minX() + kStageMargin) {
      x = left;
    } else {
      x = clampedOrLow(right, lo, hi);
    }
  } else {
    x = clampedOrLow(c.midX() - w / 2, lo, hi);
  }

  // Tops aligned with this application's window where the window fits below that edge.
  const double top = besideApplication ? p.minY() : v.minY() + kStageMargin;
  // In a visible frame 900 high, a window 520 high can start no lower than 364, so an application
  // top of 500 is not matched. A window too tall for the space starts at the top margin and runs
  // past the bottom.
  const double y = clampedOrLow(top, v.minY() + kStageMargin, v.maxY() - kStageMargin - h);
  return rounded(Rect(x, y, w, h));
}

}  // namespace vorna::window_stage
