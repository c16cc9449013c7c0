#pragma once

// What the frame ruler shows: ticks on frame positions (every 15 frames or a multiple of it,
// at most one per 12 points), labels on whole seconds (at least 72 points apart) and the
// frame number within its second. Only what falls into the visible range is made, so a
// two-hour timeline zoomed to 80 track widths costs what the screen shows. Pure.

#include <string>
#include <vector>

namespace vorna {

struct FrameRulerMark {
  long long frameIndex = 0;  // frame number from the timeline start; identity in lists
  double timestamp = 0;      // frameIndex / fps
  bool isWholeSecond = false;

  friend bool operator==(const FrameRulerMark&, const FrameRulerMark&) = default;
};

// The project's frame rate as the ruler counts it: max(1, framesPerSecond).
long long rulerFramesPerSecond(long long framesPerSecond);

// The part of the content width [from, to] (points from the track's start) to make marks
// for; the whole content when left out.
struct RulerSpan {
  double from = -1e300;
  double to = 1e300;
};

// Ticks for content width `width`, display duration D and `fps` (counted as at least 1);
// those whose position lies in `visible` widened by 22 points on each side.
std::vector<FrameRulerMark> frameRulerMarks(double width, double displayDuration, long long fps,
                                            RulerSpan visible = {});

// Whole seconds that get a label, for content width `width`; those whose left edge lies in
// `visible` widened by 72 points to the left.
std::vector<long long> rulerSecondLabels(double width, double displayDuration, RulerSpan visible = {});

// The frame showing at min(D, max(0, t)) (frameShowingAt: floor(t x fps), a time within the
// tolerance before a frame's start being on that frame).
long long frameIndexAt(double time, double displayDuration, long long fps);

// The frame within its second: frameIndexAt(t) mod fps followed by "f" (15f).
std::string frameLabelAt(double time, double displayDuration, long long fps);

}  // namespace vorna
