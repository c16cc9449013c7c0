#include "export/ExportFramePlanner.hpp"

#include <algorithm>
#include <cmath>

#include "document/LayoutInstructions.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "document/TimelineProject.hpp"

namespace vorna {

ExportFramePlanner::ExportFramePlanner(const ExportRenderRequest& request, Size canvasSize,
                                       ExportSourceReaders& readers)
    : sortedActions_(request.timeline.actions),
      base_(request.metadata.compositionState),
      canvasSize_(canvasSize),
      readers_(readers) {}

QSize exportDrawnPixelSize(const LayoutRenderInstruction& instruction, double sourceAspectRatio, Size canvasSize) {
  const SourceFramingGeometry g =
      SourceFramingGeometry::compute(instruction.frame, sourceAspectRatio, instruction.framing, instruction.zoomScale);
  const auto side = [](double value, double limit) {
    if (!(value > 1)) return 1;
    return static_cast<int>(std::ceil(std::min(value, std::max(2 * limit, 1.0))));
  };
  return {side(g.contentSize.width, canvasSize.width), side(g.contentSize.height, canvasSize.height)};
}

ExportFrameContent ExportFramePlanner::plan(double t) {
  ExportFrameContent content;
  content.time = t;
  const LayoutInstructions layout = sortedActions_.resolvedLayout(t, base_, canvasSize_);
  // Only a popup lies above the shapes; both slots of a stacked layout lie beneath them, so
  // that a shape over the lower slot stays visible.
  const bool hasPopup = sortedActions_.compositionUpTo(t, base_).popup.has_value();
  for (const LayoutRenderInstruction& instruction : layout.sources) {
    (hasPopup && instruction.zIndex > 0 ? content.upperLayer : content.lowerLayer).push_back(instruction);
    if (!instruction.isVisible) continue;
    const auto reader = readers_.find(instruction.sourceID);
    if (reader == readers_.end() || !reader->second) continue;
    const ExportDrawSize drawSize = [&instruction, this](double aspect) {
      return exportDrawnPixelSize(instruction, aspect, canvasSize_);
    };
    std::optional<ExportSourceFrame> picture = reader->second->frame(t, drawSize);
    if (picture && !picture->image.isNull()) content.pictures.emplace(instruction.sourceID, std::move(*picture));
  }
  return content;
}

}  // namespace vorna
