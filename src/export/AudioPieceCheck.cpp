/*
 * Sorts a microphone piece into playable, empty or unreadable, from its times first and then from
 * its opened file.
 */
#include "export/AudioPieceCheck.hpp"

#include <algorithm>
#include <cmath>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"

namespace vorna {

AudioPieceReadiness checkAudioPiece(const ExportAudioClip& piece) {
  // Written as a negation so that a NaN duration is turned away too; such pieces return before the
  // file is opened.
  if (!(piece.duration > 0) || !std::isfinite(piece.startTime) || !std::isfinite(piece.mediaStartTime)) {
    return AudioPieceReadiness::nothingToPlay;
  }
  try {
    const MediaDemuxer file(piece.url);
    if (!file.firstStream(MediaStreamKind::audio)) return AudioPieceReadiness::nothingToPlay;
    const std::optional<double> length = file.duration();
    // A negative start counts as 0. With a length of 5, a start of 5 leaves nothing and 4.9 is
    // playable; an unknown or non-finite length skips this test and counts as playable.
    if (length && std::isfinite(*length) && !(*length - std::max(0.0, piece.mediaStartTime) > 0)) {
      return AudioPieceReadiness::nothingToPlay;
    }
    return AudioPieceReadiness::playable;
  } catch (const MediaError&) {
    return AudioPieceReadiness::unreadable;
  }
}

}  // namespace vorna
