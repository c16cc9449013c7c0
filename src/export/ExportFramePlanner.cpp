/*
 * Turns a time on the timeline into what drawing a frame needs: layout instructions split into the
 * layers below and above the shapes, plus the pictures that the visible sources delivered. The
 * layout is resolved first, since each request sizes its picture from it. The readers then
 * prepare, the caller is asked whether to go on, and only after that do they scale. Readers with
 * an entry in readerThreads_ work there, the others on the calling thread, and neither pass is
 * left while a started thread still runs.
 */
#include "export/ExportFramePlanner.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "document/LayoutInstructions.hpp"
#include "document/SourceFramingGeometry.hpp"
#include "document/TimelineProject.hpp"

namespace vorna {

ExportFramePlanner::ExportFramePlanner(const ExportRenderRequest& request, Size canvasSize,
                                       ExportSourceReaders& readers, ExportReaderCalls calls)
    : sortedActions_(request.timeline.actions),
      base_(request.metadata.compositionState),
      canvasSize_(canvasSize),
      readers_(readers) {
  if (calls != ExportReaderCalls::sideBySide) return;
  for (const auto& [source, reader] : readers_)
    if (reader) readerThreads_.emplace(source, std::make_unique<ExportReaderThread>());
}

ExportFramePlanner::~ExportFramePlanner() = default;

QSize exportDrawnPixelSize(const LayoutRenderInstruction& instruction, double sourceAspectRatio, Size canvasSize) {
  const SourceFramingGeometry g =
      SourceFramingGeometry::compute(instruction.frame, sourceAspectRatio, instruction.framing, instruction.zoomScale);
  const auto side = [](double value, double limit) {
    // Written as a negation so that NaN also gives 1 and never reaches the cast to int. With a
    // limit of 1920, a value of 1000.2 gives 1001 and one of 9000 is cut to 3840.
    if (!(value > 1)) return 1;
    return static_cast<int>(std::ceil(std::min(value, std::max(2 * limit, 1.0))));
  };
  return {side(g.contentSize.width, canvasSize.width), side(g.contentSize.height, canvasSize.height)};
}

ExportFrameContent ExportFramePlanner::plan(double t) {
  // Dereferencing is sound because the result is empty only when the callback answers false, which
  // this one never does.
  return *plan(t, [] { return true; });
}

std::optional<ExportFrameContent> ExportFramePlanner::plan(double t, const std::function<bool()>& beforeScaling) {
  ExportFrameContent content;
  content.time = t;
  const LayoutInstructions layout = sortedActions_.resolvedLayout(t, base_, canvasSize_);
  // Only a popup lies above the shapes; both slots of a stacked layout lie beneath them, so
  // that a shape over the lower slot stays visible.
  const bool hasPopup = sortedActions_.compositionUpTo(t, base_).popup.has_value();
  struct Request {
    SourceID source;
    ExportSourceReader* reader;
    ExportDrawSize drawSize;
    std::optional<ExportSourceFrame> picture;
  };
  std::vector<Request> requests;
  requests.reserve(layout.sources.size());
  for (const LayoutRenderInstruction& instruction : layout.sources) {
    (hasPopup && instruction.zIndex > 0 ? content.upperLayer : content.lowerLayer).push_back(instruction);
    if (!instruction.isVisible) continue;
    const auto reader = readers_.find(instruction.sourceID);
    if (reader == readers_.end() || !reader->second) continue;
    requests.push_back(
        {instruction.sourceID, reader->second.get(),
         [&instruction, this](double aspect) { return exportDrawnPixelSize(instruction, aspect, canvasSize_); },
         std::nullopt});
  }

  // Readers with a thread of their own start first; the others answer here meanwhile. Every
  // started request is waited for before anything is rethrown: they use `requests`.
  const auto askEach = [&](const std::function<void(Request&)>& ask) {
    std::vector<ExportReaderThread*> started;
    for (Request& request : requests) {
      const auto thread = readerThreads_.find(request.source);
      if (thread == readerThreads_.end()) continue;
      thread->second->start([&ask, &request] { ask(request); });
      started.push_back(thread->second.get());
    }
    std::exception_ptr failure;
    try {
      for (Request& request : requests)
        if (!readerThreads_.contains(request.source)) ask(request);
    } catch (...) {
      failure = std::current_exception();
    }
    for (ExportReaderThread* thread : started) {
      try {
        thread->wait();
      } catch (...) {
        // The first failure wins, one from the calling thread before those of the reader threads;
        // later ones are dropped, but their threads are still waited for.
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
  };
  askEach([t](Request& request) { request.reader->prepare(t); });
  if (!beforeScaling()) return std::nullopt;
  // Each request writes only its own `picture`, so the threads need no lock among themselves, and
  // the waits make the results visible here.
  askEach([t](Request& request) { request.picture = request.reader->frame(t, request.drawSize); });

  for (Request& request : requests)
    if (request.picture && !request.picture->image.isNull())
      content.pictures.emplace(request.source, std::move(*request.picture));
  return content;
}

}  // namespace vorna
