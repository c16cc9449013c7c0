#pragma once

// Every change of the composition except a visibility change is shown as a short animated
// transition from the layout before the change to the layout after it.

namespace vorna {

// Seconds from the change to the settled layout. Not stored in the project: every caller
// passes this value.
inline constexpr double kLayoutTransitionDuration = 0.28;

// The eased progress of a transition at `elapsed` seconds after its change: the linear
// progress elapsed / duration, limited to 0...1 (0 at or before the change), eased as
// p * p * (3 - 2p) so that the blend starts and settles softly.
constexpr double easedTransitionProgress(double elapsed, double duration = kLayoutTransitionDuration) {
  double p = elapsed / duration;
  if (p > 1) p = 1;
  if (p <= 0) p = 0;
  return p * p * (3 - 2 * p);
}

}  // namespace vorna
