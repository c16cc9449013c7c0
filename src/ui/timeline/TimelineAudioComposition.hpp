#pragma once

// What the timeline's audio player plays: the pieces of the timeline's microphone audio whose
// files were found playable, at their timeline times, mixed by the export's own mixer, so
// playback and export give the same samples for the same timeline.
//
// A composition is built over attempts (`TimelineAudioCompositionBuild`): each attempt checks
// the files of the pieces not settled yet. A piece whose file opens is settled, playable or
// not (a `mediaStartTime` at or past its file's end leaves nothing to play, and trying again
// would not change that); a piece whose file cannot be opened or read stays open for the next
// attempt, since a file still being finished becomes readable. The composition holds the
// playable pieces settled so far.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "document/PlaybackClip.hpp"
#include "export/AudioPieceCheck.hpp"
#include "export/ExportAudioMix.hpp"
#include "export/ExportSourceClip.hpp"
#include "timeline/AudioGainEnvelope.hpp"

namespace vorna {

// The export's description of a playback piece.
ExportAudioClip exportAudioClip(const AudioPlaybackSegmentClip& segment);

struct TimelineAudioComposition {
  std::vector<ExportAudioClip> pieces;  // playable, in timeline order
  double endTime = 0;                   // where the last piece ends on the timeline

  // A mix of the pieces from timeline time 0 under `envelope`, opening no file yet; a file
  // that fails while being read falls silent, the rest plays on. Any thread; the mix is then
  // used by one thread.
  std::unique_ptr<ExportAudioMix> makeMix(AudioGainEnvelope envelope) const;
};

class TimelineAudioCompositionBuild {
 public:
  using Check = std::function<AudioPieceReadiness(const ExportAudioClip&)>;

  explicit TimelineAudioCompositionBuild(const std::vector<AudioPlaybackSegmentClip>& segments);

  // One attempt: checks, in order, each piece not settled yet. Stops between two files once
  // `cancelled` is set. Called by one thread at a time.
  void attempt(const Check& check, const std::atomic<bool>& cancelled);

  int attemptCount() const { return attempts_; }
  // Every piece is settled: nothing to try again.
  bool isComplete() const;
  // How many pieces are settled.
  int settledCount() const;
  TimelineAudioComposition composition() const;

 private:
  enum class State { open, playable, nothingToPlay };
  std::vector<ExportAudioClip> pieces_;
  std::vector<State> states_;
  int attempts_ = 0;
};

}  // namespace vorna
