/*
 * Turns playback segments into export pieces, settles over repeated attempts which of them can be
 * played, and gathers the playable ones into a composition that makes mixes. The vectors of pieces
 * and states run in parallel, one index standing for the same piece in both, and a state that has
 * left open never changes again.
 */
#include "ui/timeline/TimelineAudioComposition.hpp"

#include <algorithm>

namespace vorna {

ExportAudioClip exportAudioClip(const AudioPlaybackSegmentClip& segment) {
  return ExportAudioClip{segment.url, segment.startTime, segment.duration, segment.mediaStartTime};
}

std::unique_ptr<ExportAudioMix> TimelineAudioComposition::makeMix(AudioGainEnvelope envelope) const {
  return std::make_unique<ExportAudioMix>(pieces, std::move(envelope), endTime, ExportAudioMix::ReadFailure::silence);
}

TimelineAudioCompositionBuild::TimelineAudioCompositionBuild(const std::vector<AudioPlaybackSegmentClip>& segments)
    : states_(segments.size(), State::open) {
  pieces_.reserve(segments.size());
  for (const AudioPlaybackSegmentClip& segment : segments) pieces_.push_back(exportAudioClip(segment));
}

void TimelineAudioCompositionBuild::attempt(const Check& check, const std::atomic<bool>& cancelled) {
  ++attempts_;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (states_[i] != State::open) continue;
    // What was settled before the cancellation is kept, and the attempt still counts.
    if (cancelled.load()) return;
    switch (check(pieces_[i])) {
      case AudioPieceReadiness::playable:
        states_[i] = State::playable;
        break;
      case AudioPieceReadiness::nothingToPlay:
        states_[i] = State::nothingToPlay;
        break;
      case AudioPieceReadiness::unreadable:
        break;
    }
  }
}

bool TimelineAudioCompositionBuild::isComplete() const {
  // True at once for a build without segments.
  return std::none_of(states_.begin(), states_.end(), [](State state) { return state == State::open; });
}

int TimelineAudioCompositionBuild::settledCount() const {
  return static_cast<int>(std::count_if(states_.begin(), states_.end(), [](State s) { return s != State::open; }));
}

TimelineAudioComposition TimelineAudioCompositionBuild::composition() const {
  TimelineAudioComposition composition;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (states_[i] != State::playable) continue;
    composition.pieces.push_back(pieces_[i]);
    // The maximum matters where pieces overlap: 0 to 5 followed by 2 to 3 ends at 5.
    composition.endTime = std::max(composition.endTime, pieces_[i].startTime + pieces_[i].duration);
  }
  return composition;
}

}  // namespace vorna
