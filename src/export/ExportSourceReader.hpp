#pragma once

// How the renderer gets the recorded pictures of the two source slots.
//
// Threads: the renderer builds the readers of one render on its render thread and then
// calls each reader from one decoding thread only, never from two threads at once (the two
// slots' readers may be called at the same time, each on its own thread), with
// frame times that mostly increase (a reader may serve a repeated or slightly earlier time
// from the picture it already has). The readers are destroyed before the render's file is
// finished.

#include <QImage>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "document/SourceID.hpp"
#include "export/ExportRenderRequest.hpp"

namespace vorna {

// One decoded picture of a slot.
struct ExportSourceFrame {
  // The picture, any 32-bit format QPainter draws (ARGB32_Premultiplied or RGB32 are drawn
  // fastest). May already be scaled to the size asked for.
  QImage image;
  // Width over height of the recorded source: the clip's recorded ratio when known, else the
  // decoded picture's own pixel ratio (before any scaling). Placement uses this ratio, not the
  // image's size.
  double sourceAspectRatio = 1;
};

// The pixel size the picture of a source with the given aspect ratio (width / height) is
// drawn at in this frame: its zoomed content size, rounded up, at least 1 x 1. A reader may
// scale its picture straight to it (one scaling step instead of two); any other size is
// scaled by the drawing.
using ExportDrawSize = std::function<QSize(double sourceAspectRatio)>;

// The pictures of one slot over the timeline.
class ExportSourceReader {
 public:
  virtual ~ExportSourceReader() = default;

  // The slot's picture at timeline time `t` (seconds), or none when no clip of the slot covers
  // `t` or nothing could be decoded; none is a valid answer (the slot then draws nothing).
  // Must not throw: a decoding failure is "none" (or the last good picture).
  virtual std::optional<ExportSourceFrame> frame(double t, const ExportDrawSize& drawSize) = 0;
  // The first part of `frame(t, …)`, when the reader has parts: decodes the picture of `t`
  // without scaling it, so that a caller may decode before it has room for the scaled picture
  // (the decoder holds its picture either way); `frame` for the same `t` then only scales.
  // Must not throw. By default nothing: `frame` does all of it.
  virtual void prepare(double /*t*/) {}
};

// A slot has a reader only when it has media to read.
using ExportSourceReaders = std::map<SourceID, std::unique_ptr<ExportSourceReader>>;

// Builds the readers of one render from its request (the clip lists of the two slots).
class ExportSourceReaderFactory {
 public:
  virtual ~ExportSourceReaderFactory() = default;

  // Called once per render, on the render thread, before the writer is created. A slot
  // without usable media gets no entry. Throwing ends the render with that error.
  virtual ExportSourceReaders makeSourceReaders(const ExportRenderRequest& request) = 0;
};

}  // namespace vorna
