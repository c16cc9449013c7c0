#pragma once

#include <map>
#include <vector>

#include "document/LayoutRenderInstruction.hpp"
#include "document/SourceID.hpp"
#include "export/ExportSourceReader.hpp"

namespace vorna {

// What one frame shows, settled before it is drawn: the sources in their two layers and the
// decoded pictures of the slots that are drawn. Shapes lie between the two layers.
struct ExportFrameContent {
  double time = 0;  // timeline seconds
  // Drawn beneath the shapes: both slots of a stacked layout, the full-canvas primary of a
  // popup layout. In drawing order.
  std::vector<LayoutRenderInstruction> lowerLayer;
  // Drawn above the shapes: the popup source of a popup layout.
  std::vector<LayoutRenderInstruction> upperLayer;
  // Pictures of the visible slots whose reader had one at `time`; a slot without a picture is
  // not drawn and the background shows through.
  std::map<SourceID, ExportSourceFrame> pictures;
};

}  // namespace vorna
