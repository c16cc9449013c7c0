#pragma once

#include <functional>

namespace vorna {

// How much lower (in nice steps) the encoder's worker threads run than the threads that
// decode, scale and draw the frames. The encoder starts more workers than there are cores;
// at one priority with them, the few threads that make its frames get only their share of
// the cores, fall behind, and the encoder then waits for its next frame with its workers
// idle. A step or two below them, the frame makers run when they have work (a fraction of
// the cores) and the encoder's workers take every core left. Only the sharing between the
// export's own threads changes: the encoder encodes the same frames into the same bytes.
inline constexpr int kExportEncoderNiceSteps = 2;

// Runs `open` on a thread of its own whose priority is `niceSteps` lower than the calling
// thread's, and waits for it: threads that `open` starts (an encoder's workers) keep that
// priority, while the calling thread keeps its own. A priority that cannot be lowered only
// costs speed: `open` runs all the same. Rethrows what `open` threw.
void runAtLowerPriority(int niceSteps, const std::function<void()>& open);

}  // namespace vorna
