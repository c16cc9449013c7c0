/*
 * Draws the audio lane: a rounded chunk for each clip, with waveform bars mirrored about its
 * middle line, or a thin flat line when there are no samples. The track function places each clip,
 * skips those away from the exposed area, collects mute, selection and bar values into a look, and
 * hands that to the clip function. The clip function works from the look alone and restores the
 * painter's state before returning. Bars come from the frame's waveform cache, sized to the
 * chunk's width.
 */
#include "ui/timeline/TimelineAudioTrackPainter.hpp"

#include <algorithm>
#include <cmath>

#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/AudioWaveformBars.hpp"
#include "ui/timeline/AudioWaveformCache.hpp"
#include "ui/timeline/TimelineChunkTrackPainter.hpp"

namespace vorna {

void paintAudioWaveformClip(QPainter& p, const QRectF& clip, const QColor& colour, const AudioClipLook& look,
                            const QRectF& exposed) {
  const double W = clip.width();
  const double H = clip.height();
  p.save();
  // Multiplies the opacity already set, so the fade of a dragged chunk survives; muted, the body
  // ends at 0.62 * 0.24, about 0.15, of that.
  if (look.isMuted) p.setOpacity(p.opacity() * 0.62);
  p.setPen(Qt::NoPen);
  p.setBrush(VornaPalette::withOpacity(colour, look.isMuted ? 0.24 : 0.74));
  p.drawRoundedRect(clip, kChunkCornerRadius, kChunkCornerRadius);
  const double middle = clip.top() + H / 2;
  // Samples without bar values draw neither the line nor bars, just the body and outline.
  if (!look.hasSamples) {
    p.fillRect(QRectF(clip.left(), middle - 0.5, W, 1),
               VornaPalette::withOpacity(Qt::white, look.isMuted ? 0.16 : 0.34));
  } else if (!look.barValues.empty()) {
    p.setBrush(VornaPalette::withOpacity(Qt::white, look.isMuted ? 0.24 : 0.76));
    // With H = 50 the tallest bar is 36, so a value of 0.5 gives a bar of 18, 9 on each side of
    // the middle.
    const double tallest = std::max(2.0, H * 0.72);
    const auto count = static_cast<std::ptrdiff_t>(look.barValues.size());
    // Only the bars in the exposed columns: a playback tick repaints a strip.
    const auto first = static_cast<std::ptrdiff_t>(std::clamp(
        std::floor((exposed.left() - clip.left()) / kWaveformBarPitch) - 1, 0.0, static_cast<double>(count)));
    const auto last = static_cast<std::ptrdiff_t>(std::clamp(
        std::ceil((exposed.right() - clip.left()) / kWaveformBarPitch) + 1, 0.0, static_cast<double>(count)));
    for (std::ptrdiff_t k = first; k < last; ++k) {
      const double x = kWaveformBarPitch * static_cast<double>(k);
      if (x > W) break;
      const float raw = look.barValues[static_cast<std::size_t>(k)];
      // A NaN would pass through clamp unchanged, so non-finite values become 0 and draw as the
      // minimum bar of 1.
      const double v = std::isfinite(raw) ? std::clamp(static_cast<double>(raw), 0.0, 1.0) : 0.0;
      const double h = std::max(1.0, tallest * v);
      p.drawRoundedRect(QRectF(clip.left() + x, middle - h / 2, kWaveformBarWidth, h), 1, 1);
    }
  }
  // Without this the outline's rounded rect would be filled over the bars.
  p.setBrush(Qt::NoBrush);
  if (look.isSelected) {
    p.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.9), 2));
    p.drawRoundedRect(clip.adjusted(1, 1, -1, -1), kChunkCornerRadius - 1, kChunkCornerRadius - 1);
  } else {
    p.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.14), 1));
    p.drawRoundedRect(clip.adjusted(0.5, 0.5, -0.5, -0.5), kChunkCornerRadius, kChunkCornerRadius);
  }
  p.restore();
}

void paintAudioTrack(QPainter& p, const TimelineAreaFrame& f, const TimelineLaneRow& row, const QColor& colour,
                     const QRectF& exposed) {
  const TimelineViewInputs& in = f.content.inputs;
  const double length = in.timelineLength();
  const auto& clips = in.audioClips;
  const TimelineChunkDragState* drag = chunkDragOf(f);
  // Dragged chunks go in a second pass so that they lie above the others.
  for (const bool draggedPass : {false, true}) {
    if (draggedPass && drag == nullptr) break;
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const AudioTimelineClip& clip = clips[i];
      const RecordingSegment& segment = clip.segment;
      const bool dragged = drag != nullptr && drag->segmentIDs.contains(segment.id);
      if (dragged != draggedPass) continue;
      QRectF rect = chunkRect(f.content.scale, row, segment, length, i, clips.size());
      if (dragged) rect.translate(drag->translationWidth, 0);
      // Tested after the drag shift, so a chunk is skipped by where it is drawn.
      if (!rect.adjusted(-18, -18, 18, 18).intersects(exposed)) continue;

      AudioClipLook look;
      look.isMuted = in.isAudioMuted;
      look.isSelected = in.selection.selectedSegmentIDs.contains(segment.id);
      if (f.waveforms != nullptr) {
        look.hasSamples = !f.waveforms->samples(in.waveformSamples, clip.assetID).empty();
        if (look.hasSamples) {
          const double clipDuration = segment.effectiveEnd(length) - segment.startTime;
          look.barValues = f.waveforms->bars(in.waveformSamples, clip.assetID, segment.mediaStartTime, clipDuration,
                                             clip.assetDuration, waveformBarCount(rect.width()));
        }
      }
      if (dragged) paintChunkDragShadow(p, f.shadows, rect);
      // Confines the drag opacity to this chunk; the shadow is already painted without it.
      p.save();
      if (dragged) p.setOpacity(kDraggedChunkOpacity);
      paintAudioWaveformClip(p, rect, colour, look, exposed);
      if (dragged) paintChunkDragOutline(p, rect);
      p.restore();
    }
  }
}

}  // namespace vorna
