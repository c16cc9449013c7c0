// Blending of two layouts while a transition runs. Only frames and zoom scales move;
// framing offsets, corner radius ratios, visibility, shapes and stacking order switch to the
// target at once.

#include <algorithm>

#include "document/LayoutInstructions.hpp"

namespace vorna {

namespace {

// Progress is not limited here: 0 gives `from`, 1 gives `to` up to rounding, and values outside
// that range overshoot. From 100 to 300 at 0.25 gives 150.
double blend(double from, double to, double progress) { return from + (to - from) * progress; }

}  // namespace

// The target list drives the result, so a source found only in `from` disappears at once, and one
// found only in `to` appears directly at its final frame.
std::vector<LayoutRenderInstruction> LayoutInstructions::interpolated(const std::vector<LayoutRenderInstruction>& from,
                                                                      const std::vector<LayoutRenderInstruction>& to,
                                                                      double progress) {
  std::vector<LayoutRenderInstruction> out;
  out.reserve(to.size());
  for (const auto& target : to) {
    const auto start = std::find_if(from.begin(), from.end(), [&](const LayoutRenderInstruction& candidate) {
      return candidate.sourceID == target.sourceID;
    });
    // Starting from a copy of the target gives it every field not blended below. That includes
    // zoomLevel, so during a transition zoomScale need not match the factor of zoomLevel.
    LayoutRenderInstruction blended = target;
    if (start != from.end()) {
      blended.frame = Rect(blend(start->frame.origin.x, target.frame.origin.x, progress),
                           blend(start->frame.origin.y, target.frame.origin.y, progress),
                           blend(start->frame.size.width, target.frame.size.width, progress),
                           blend(start->frame.size.height, target.frame.size.height, progress));
      blended.zoomScale = start->zoomScale + progress * (target.zoomScale - start->zoomScale);
    }
    out.push_back(blended);
  }
  std::stable_sort(out.begin(), out.end(), [](const LayoutRenderInstruction& a, const LayoutRenderInstruction& b) {
    return a.zIndex < b.zIndex;
  });
  return out;
}

LayoutInstructions LayoutInstructions::interpolated(const LayoutInstructions& from, const LayoutInstructions& to,
                                                    double progress) {
  // Frames are blended as plain coordinates, with no rescaling between canvases, so both layouts
  // should be built for the same canvas size, as `resolved` does.
  return {to.canvasSize, interpolated(from.sources, to.sources, progress), to.safeZoneFrame};
}

}  // namespace vorna
