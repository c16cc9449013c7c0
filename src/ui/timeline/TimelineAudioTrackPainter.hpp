#pragma once

// Paints the clips of the audio lane: each clip placed like a chunk bar (by its position
// among the lane's clips) and drawn as its waveform: the lane colour behind (0.74, muted
// 0.24), one white bar per 3 points of width showing the peak of its bucket (0.76, muted
// 0.24), or a centre line while the clip has no samples, and a border (white 0.9 and 2 points
// when selected, else 0.14 and 1 point); a muted clip is drawn whole at 0.62. Dragged clips
// take the chunk drag layers (TimelineChunkTrackPainter.hpp). The bar values come from the
// frame's waveform cache, so a repaint reduces nothing again. Main thread only.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <span>

#include "ui/timeline/TimelineAreaPainter.hpp"

namespace vorna {

// How one clip looks.
struct AudioClipLook {
  bool isMuted = false;
  bool isSelected = false;
  bool hasSamples = false;           // false: the centre line, no bars
  std::span<const float> barValues;  // one per bar, waveformBarCount(width) of them
};

// One clip's waveform in `clip`, drawing only the bars that meet `exposed`.
void paintAudioWaveformClip(QPainter& painter, const QRectF& clip, const QColor& colour, const AudioClipLook& look,
                            const QRectF& exposed);

// The audio row's clips that meet `exposed` (lane-content coordinates).
void paintAudioTrack(QPainter& painter, const TimelineAreaFrame& frame, const TimelineLaneRow& row,
                     const QColor& colour, const QRectF& exposed);

}  // namespace vorna
