#pragma once

#include "document/CompositionState.hpp"
#include "document/Geometry.hpp"
#include "document/LayoutRenderInstruction.hpp"
#include "document/SortedTimelineActions.hpp"
#include "export/ExportFrameContent.hpp"
#include "export/ExportRenderRequest.hpp"
#include "export/ExportSourceReader.hpp"

namespace vorna {

// The first step of drawing a frame: the layout at a time (with its transition) and the
// decoded pictures of the slots it shows. The timeline's actions are sorted once, when the
// planner is made. Not thread-safe: one thread plans frames, in time order, and it is the only
// one that calls the readers.
class ExportFramePlanner {
 public:
  // Keeps a reference to `readers`, which must outlive the planner.
  ExportFramePlanner(const ExportRenderRequest& request, Size canvasSize, ExportSourceReaders& readers);

  ExportFrameContent plan(double t);

 private:
  SortedTimelineActions sortedActions_;
  CompositionState base_;
  Size canvasSize_;
  ExportSourceReaders& readers_;
};

// The pixel size the source of `instruction` is drawn at, for a picture of the given aspect
// ratio: its zoomed content size rounded up, at least 1 x 1 and at most twice the canvas
// size in each direction (a picture larger than that is mostly outside its slot).
QSize exportDrawnPixelSize(const LayoutRenderInstruction& instruction, double sourceAspectRatio, Size canvasSize);

}  // namespace vorna
