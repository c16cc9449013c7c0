#pragma once

// Everything the preview canvas shows, as one value handed over by its host (the workspace
// screen or the menu-bar popover). The canvas keeps no project state: it draws from this
// value and reports edits only through the callbacks, and an empty callback makes its
// gesture do nothing.

#include <QSize>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "capture/LiveSourcePreviewFrame.hpp"
#include "document/CompositionState.hpp"
#include "document/PlaybackClip.hpp"
#include "document/ShapeClip.hpp"
#include "document/SourceDefinition.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "document/WatermarkSettings.hpp"
#include "timeline/RangeEditDestinationOverlay.hpp"

namespace vorna {

struct PreviewCanvasInputs {
  // The live composition: split, inversion, popup, zoom, framing and visibility.
  CompositionState composition;
  // The timeline, when the canvas may show the timeline's layout.
  std::optional<TimelineProject> timeline;
  // What the timeline's actions apply onto (the project's stored composition); none: use
  // `composition`.
  std::optional<CompositionState> timelineFallbackComposition;
  std::optional<double> previewTimestamp;  // timeline seconds to show
  bool usesTimelineResolvedLayout = false;
  std::optional<RangeEditDestinationOverlay> rangeEditDestinationOverlay;
  SourceDefinition source1 = SourceDefinition::placeholder(SourceID::source1);
  SourceDefinition source2 = SourceDefinition::placeholder(SourceID::source2);
  std::optional<SourcePlaybackClip> source1PlaybackClip;
  std::optional<SourcePlaybackClip> source2PlaybackClip;
  // A slot's pieces while it has no clip because the cursor stands at the timeline's end:
  // opened ahead, so that the first seek (after a take, most often) finds them open.
  std::vector<SourcePlaybackSegmentClip> source1PiecesAhead;
  std::vector<SourcePlaybackSegmentClip> source2PiecesAhead;
  std::optional<LiveSourcePreviewFrame> source1PreviewFrame;
  std::optional<LiveSourcePreviewFrame> source2PreviewFrame;
  bool isPlaybackPlaying = false;
  bool isSource1Unavailable = false;
  bool isSource2Unavailable = false;
  bool showsSafeZones = false;
  bool showsTransitionPreview = false;
  std::optional<int> recordCountdownValue;
  WatermarkSettings watermarkSettings;  // customImageRelativePath is not read
  std::optional<std::filesystem::path> customWatermarkURL;
  // A slot's framing position changed by a drag inside its block: the slot, the position,
  // and whether the drag has ended.
  std::function<void(SourceID, SourceFramePosition, bool)> onFramePositionChange;
  std::vector<ShapeClip> shapeClips;
  std::optional<Uuid> selectedShapeID;
  bool canEditShapes = false;
  std::function<void(const ShapeClip&)> onSelectShape;
  std::function<void(const ShapeGeometry&)> onUpdateShapeGeometry;
  std::function<void()> onDeselectShape;
  // The pixel size a slot's live picture is shown at, after a repaint that changed it; the
  // capture side then delivers no larger pictures.
  std::function<void(SourceID, QSize)> onLivePictureDrawnSize;

  const SourceDefinition& source(SourceID slot) const { return slot == SourceID::source2 ? source2 : source1; }
  const std::optional<SourcePlaybackClip>& playbackClip(SourceID slot) const {
    return slot == SourceID::source2 ? source2PlaybackClip : source1PlaybackClip;
  }
  const std::vector<SourcePlaybackSegmentClip>& piecesAhead(SourceID slot) const {
    return slot == SourceID::source2 ? source2PiecesAhead : source1PiecesAhead;
  }
  const std::optional<LiveSourcePreviewFrame>& previewFrame(SourceID slot) const {
    return slot == SourceID::source2 ? source2PreviewFrame : source1PreviewFrame;
  }
  bool isUnavailable(SourceID slot) const {
    return slot == SourceID::source2 ? isSource2Unavailable : isSource1Unavailable;
  }
};

}  // namespace vorna
