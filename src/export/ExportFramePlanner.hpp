#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "document/CompositionState.hpp"
#include "document/Geometry.hpp"
#include "document/LayoutRenderInstruction.hpp"
#include "document/SortedTimelineActions.hpp"
#include "export/ExportFrameContent.hpp"
#include "export/ExportReaderThread.hpp"
#include "export/ExportRenderRequest.hpp"
#include "export/ExportSourceReader.hpp"

namespace vorna {

// Where the planner asks its readers for pictures.
enum class ExportReaderCalls {
  onPlanningThread,  // one after the other, on the thread that plans
  sideBySide,        // each slot's reader on a thread of its own, all at once: a frame's pictures
                     // take as long as the slowest, and the planning thread only lays frames out
                     // (so that the threads' times tell laying out from decoding)
};

// The first step of drawing a frame: the layout at a time (with its transition) and the
// decoded pictures of the slots it shows. The timeline's actions are sorted once, when the
// planner is made. Not thread-safe: one thread plans frames, in time order; each reader is
// called from one thread only, never from two at once (see ExportReaderCalls).
class ExportFramePlanner {
 public:
  // Keeps a reference to `readers`, which must outlive the planner.
  ExportFramePlanner(const ExportRenderRequest& request, Size canvasSize, ExportSourceReaders& readers,
                     ExportReaderCalls calls = ExportReaderCalls::onPlanningThread);
  ~ExportFramePlanner();
  ExportFramePlanner(const ExportFramePlanner&) = delete;
  ExportFramePlanner& operator=(const ExportFramePlanner&) = delete;

  // Rethrows what a reader threw (readers should not throw).
  ExportFrameContent plan(double t);
  // `plan` in two steps: the readers decode the pictures of `t` (ExportSourceReader::prepare),
  // then `beforeScaling` is asked (a wait for room for the scaled pictures, say) and, unless it
  // answers false (then none), they scale them.
  std::optional<ExportFrameContent> plan(double t, const std::function<bool()>& beforeScaling);

 private:
  SortedTimelineActions sortedActions_;
  CompositionState base_;
  Size canvasSize_;
  ExportSourceReaders& readers_;
  // The readers' threads, with `sideBySide`.
  std::map<SourceID, std::unique_ptr<ExportReaderThread>> readerThreads_;
};

// The pixel size the source of `instruction` is drawn at, for a picture of the given aspect
// ratio: its zoomed content size rounded up, at least 1 x 1 and at most twice the canvas
// size in each direction (a picture larger than that is mostly outside its slot).
QSize exportDrawnPixelSize(const LayoutRenderInstruction& instruction, double sourceAspectRatio, Size canvasSize);

}  // namespace vorna
