/*
 * Lists the bars of the timeline as accessible parts and finds what a part's key stands for. One
 * pass over a frame builds the parts and their targets side by side: chunks first, then audio
 * clips, shapes and action blocks in the order of the layout's rows. A final step leaves at most
 * one part marked as current. Looking up a key repeats the same pass on the frame it is given, so
 * nothing is cached, and a key resolves only while its bar is still listed.
 */
#include "ui/timeline/TimelineAccessibleParts.hpp"

#include <QAccessibleActionInterface>
#include <algorithm>

#include "ui/timeline/ActionValueText.hpp"
#include "ui/timeline/ShapeTimelineDrag.hpp"
#include "ui/timeline/TimelineTimeText.hpp"

namespace vorna {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

TimelinePartTarget targetOf(std::optional<RecordingSegment> segment, std::optional<TimelineActionBlock> block,
                            std::optional<ShapeClip> shape) {
  TimelinePartTarget target;
  target.segment = std::move(segment);
  target.block = std::move(block);
  target.shape = std::move(shape);
  return target;
}

// The two vectors run in parallel: targets[i] belongs to parts[i], and add() is the place that
// extends both. The frame is held by reference and must outlive the list.
struct PartList {
  const TimelineAreaFrame& frame;
  std::vector<AccessiblePart> parts;
  std::vector<TimelinePartTarget> targets;

  // A lane-content rectangle in viewport coordinates.
  QRect toViewport(const QRectF& lane) const {
    // Scrolling moves the content against the offsets, and the lanes begin kLanesTop below the
    // viewport's top when unscrolled. The aligned rectangle rounds outwards to whole pixels, so it
    // covers the whole bar.
    return lane.translated(-frame.horizontalOffset, kLanesTop - frame.verticalOffset).toAlignedRect();
  }
  void add(QString key, QString name, double start, double end, const QRectF& lane, bool selectable, bool selected,
           TimelinePartTarget target) {
    // The start is kept in the target for parts of every kind, including those that carry no
    // segment, block or shape.
    target.start = start;
    targets.push_back(std::move(target));
    AccessiblePart part;
    part.key = std::move(key);
    part.name = std::move(name);
    part.description = text(spokenTimeRange(start, end));
    part.rect = toViewport(lane);
    part.selectable = selectable;
    part.selected = selected;
    // The two actions are independent: pressing depends on the part being selectable, moving the
    // playhead on the timeline being editable.
    if (selectable) part.actions.push_back(QAccessibleActionInterface::pressAction());
    if (frame.content.inputs.isEditable) part.actions.push_back(kMovePlayheadHereAction);
    parts.push_back(std::move(part));
  }
};

void addChunks(PartList& list) {
  const LaneContent& c = list.frame.content;
  const TimelineViewInputs& in = c.inputs;
  const double length = in.timelineLength();
  const auto& segments = c.chunks.segments;
  const auto& selection = in.selection;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const RecordingSegment& segment = segments[i];
    // A chunk is one part even when both source lanes show it: its rectangle is the union of its
    // bars there, and uniting with the initial null rectangle gives the first bar unchanged.
    QRectF bar;
    for (const TimelineLaneRow& row : c.layout.rows) {
      if (row.kind == TimelineLaneKind::source1 || row.kind == TimelineLaneKind::source2)
        bar = bar.united(chunkRect(c.scale, row, segment, length, i, segments.size()));
    }
    // Placeholder chunks are still listed, but can be neither pressed nor reported as selected.
    const bool selectable = !c.chunks.isPlaceholder;
    const bool selected = selectable && selection.selectedSegmentIDs.contains(segment.id);
    list.add(QStringLiteral("chunk:") + text(segment.id.toString()), QStringLiteral("Chunk %1").arg(i + 1),
             segment.startTime, segment.endTime.value_or(length), bar, selectable, selected,
             targetOf(segment, std::nullopt, std::nullopt));
    // Several chunks may be selected, but the mark for the current one needs the id of the single
    // selectedSegment. This works on the part just added, so it has to follow add().
    if (selected && selection.selectedSegment && selection.selectedSegment->id == segment.id)
      list.parts.back().current = true;
  }
}

void addAudioClips(PartList& list, const TimelineLaneRow& row) {
  const LaneContent& c = list.frame.content;
  const TimelineViewInputs& in = c.inputs;
  const double length = in.timelineLength();
  const auto& clips = in.audioClips;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const RecordingSegment& segment = clips[i].segment;
    // The position in the list is part of the key, so clips that share a segment id still get
    // different keys. It also means that a clip's key changes when its position does.
    list.add(QStringLiteral("audio:%1:%2").arg(text(segment.id.toString())).arg(i),
             QStringLiteral("Audio clip %1").arg(i + 1), segment.startTime, segment.endTime.value_or(length),
             chunkRect(c.scale, row, segment, length, i, clips.size()), true,
             in.selection.selectedSegmentIDs.contains(segment.id), targetOf(segment, std::nullopt, std::nullopt));
  }
}

void addBlocks(PartList& list, const TimelineLaneRow& row) {
  const LaneContent& c = list.frame.content;
  const auto& selected = c.inputs.selectedActionBlockID;
  // A collapsed group shows merged ranges instead of single blocks, and its branch returns before
  // the lane handling below.
  if (row.kind == TimelineLaneKind::collapsedGroup && row.group) {
    const auto* ranges = c.lanes.group(*row.group);
    if (ranges == nullptr) return;
    const QString name = text(std::string(groupName(*row.group))) + QStringLiteral(" actions");
    for (std::size_t i = 0; i < ranges->items.size(); ++i) {
      const ActionGroupRange& range = ranges->items[i];
      // A range counts as selected when the selected block is any of those merged into it,
      // although its target names the first block. A range without block ids gets no block as its
      // target and cannot be pressed.
      const bool isSelected =
          selected && std::find(range.blockIDs.begin(), range.blockIDs.end(), *selected) != range.blockIDs.end();
      // Keyed by the take it belongs to (one range a take): a range that grows while the take
      // records stays one part.
      list.add(QStringLiteral("range:%1:%2")
                   .arg(text(std::string(rawValue(*row.group))), text(range.firstBlock.segmentID.toString())),
               name, range.start, range.end, blockRect(c.scale, row, range.start, range.end, i, ranges->items.size()),
               !range.blockIDs.empty(), isSelected,
               targetOf(std::nullopt, range.blockIDs.empty() ? std::nullopt : std::optional(range.firstBlock),
                        std::nullopt));
      if (isSelected) list.parts.back().current = true;
    }
    return;
  }
  // A row with neither a collapsed group nor a lane adds no parts.
  if (!row.lane) return;
  const auto* blocks = c.lanes.lane(*row.lane);
  if (blocks == nullptr) return;
  for (std::size_t i = 0; i < blocks->items.size(); ++i) {
    const TimelineActionBlock& block = blocks->items[i];
    const bool isSelected = selected && *selected == block.id;
    list.add(QStringLiteral("block:") + text(block.id),
             text(joinedText({laneTitle(block.lane), " ", shortValueLabel(block.value)})), block.startTime,
             block.endTime, blockRect(c.scale, row, block.startTime, block.endTime, i, blocks->items.size()), true,
             isSelected, targetOf(std::nullopt, block, std::nullopt));
    if (isSelected) list.parts.back().current = true;
  }
}

void addShapes(PartList& list, const TimelineLaneRow& row) {
  const LaneContent& c = list.frame.content;
  const double length = c.inputs.timelineLength();
  const auto& rows = c.lanes.shapeRows;
  // The index is the shape's row within the lane and sets the bar's vertical place, so the packed
  // order of shapeRows must be kept.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const ShapeClip& shape : rows[i]) {
      const double end = shape.effectiveEnd(length);
      const bool isSelected = c.inputs.selectedShapeID == shape.id;
      list.add(QStringLiteral("shape:") + text(shape.id.toString()), text(shapeKindName(shape.kind)), shape.startTime,
               end, shapeBarRect(c.scale, row, c.layout.trackHeight, static_cast<int>(i), shape.startTime, end), true,
               isSelected, targetOf(std::nullopt, std::nullopt, shape));
      if (isSelected) list.parts.back().current = true;
    }
  }
}

}  // namespace

// Chunks are added once, before the walk over the rows, because one chunk can span two of them.
PartList listParts(const TimelineAreaFrame& frame) {
  PartList list{frame, {}, {}};
  addChunks(list);
  for (const TimelineLaneRow& row : frame.content.layout.rows) {
    if (row.kind == TimelineLaneKind::audio) {
      addAudioClips(list, row);
    } else if (row.kind == TimelineLaneKind::shapes) {
      addShapes(list, row);
    } else if (!row.isMediaRow()) {
      addBlocks(list, row);
    }
  }
  // One current part at most: a chunk first, else the first in row order.
  bool found = false;
  // With a chunk and a shape both marked, the chunk comes earlier and keeps the mark; the shape
  // loses it but stays selected.
  for (AccessiblePart& part : list.parts) {
    if (found) part.current = false;
    found = found || part.current;
  }
  return list;
}

std::vector<AccessiblePart> timelineAccessibleParts(const TimelineAreaFrame& frame) { return listParts(frame).parts; }

// Keys are compared with a fresh listing, so a key kept from an earlier frame yields nothing once
// its bar is gone. The targets are copies and remain valid after the list is destroyed.
std::optional<TimelinePartTarget> timelinePartTarget(const TimelineAreaFrame& frame, const QString& key) {
  const PartList list = listParts(frame);
  for (std::size_t i = 0; i < list.parts.size(); ++i)
    if (list.parts[i].key == key) return list.targets[i];
  return std::nullopt;
}

}  // namespace vorna
