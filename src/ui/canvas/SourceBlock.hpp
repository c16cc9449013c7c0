#pragma once

// One source block of the preview canvas: what it is given, what its placeholder says, the
// aspect ratio it frames by, its clip outline and its framing drag. Pure functions; the
// painting is SourceBlockPainter's.

#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <optional>

#include "capture/LiveSourcePreviewFrame.hpp"
#include "document/LayoutRenderInstruction.hpp"
#include "document/PlaybackClip.hpp"
#include "document/SourceDefinition.hpp"
#include "export/ExportSourceReader.hpp"

namespace vorna {

struct SourceBlockValues {
  LayoutRenderInstruction instruction;  // framing already the live one
  const SourceDefinition* source = nullptr;
  const SourcePlaybackClip* playbackClip = nullptr;      // null: none
  const ExportSourceFrame* playbackPicture = nullptr;    // the playback video's picture; null: none now
  const LiveSourcePreviewFrame* previewFrame = nullptr;  // null, or a frame with a non-null image
  bool isPlaybackPlaying = false;
  bool isUnavailable = false;
  double canvasHeight = 0;
  // What the placeholder's icon and texts keep clear of (the watermark's frame, in canvas
  // points); none: nothing.
  std::optional<QRectF> placeholderKeepsClearOf;

  bool hasKind() const { return source != nullptr && source->kind.has_value(); }
  // The live frame is drawn: a frame is there, the slot is bound and available.
  bool showsLiveFrame() const {
    return playbackClip == nullptr && previewFrame != nullptr && hasKind() && !isUnavailable;
  }
  // The dimming veil lies over the content: nothing bound or unavailable, without playback.
  bool showsDimmingVeil() const { return playbackClip == nullptr && (!hasKind() || isUnavailable); }
  // The block floats above others: outline and shadow.
  bool isRaised() const { return instruction.zIndex > 0; }
};

struct SourceBlockPlaceholder {
  QString iconName;
  QString title;
  QString detail;
};

// The placeholder's icon, title and detail line for the slot's state.
SourceBlockPlaceholder sourceBlockPlaceholder(const SourceBlockValues& values);

// Where in `slot` the placeholder's icon and texts are laid out: the whole slot, or, when
// `keepClear` overlaps it, the larger of the slot's parts above and below `keepClear`, 4
// points away from it, unless that part is less than 24 points high.
QRectF placeholderContentArea(const QRectF& slot, const std::optional<QRectF>& keepClear);

// The detail line: "Missing input", "Unavailable input", or e.g. "Display / 75% canvas /
// 125% zoom". The percentage of the canvas height is rounded half away from zero and reads
// 0 when the canvas height is 0 or the ratio is not finite.
QString sourceBlockDetailText(const SourceBlockValues& values);

// The aspect ratio the block frames its source by: the playback clip's recorded ratio, else
// the ratio of the playback picture on show (the decoded frame's own, as the export places
// it), else the live image's (width / max(height, 1)), else by kind (display and window
// 16:9, camera 4:3, unbound 1).
double sourceBlockAspectRatio(const SourceBlockValues& values);

// The slot's outline in `rect`: the rectangle, the centred circle of the shorter side, or
// the rectangle with corners of radius shorter side x ratio.
QPainterPath slotOutlinePath(const LayoutSourceShape& shape, const QRectF& rect);

// Whether a drag inside the block reframes it: a callback is there, the slot is visible,
// and it plays recorded media or shows a bound, available source.
bool framingDragActs(const SourceBlockValues& values, bool hasCallback);

// The framing position after dragging by `translation` (points) from `start` in a block of
// `blockSize`: the position moves by the translation over the overflow of each axis and
// is clamped to -1...1; an axis without overflow keeps its start.
SourceFramePosition draggedFramePosition(const SourceBlockValues& values, SourceFramePosition start,
                                         QPointF translation, Size blockSize);

}  // namespace vorna
