#pragma once

#include <limits>
#include <vector>

#include "document/AudioVolumeBlock.hpp"

namespace vorna {

// The gain the timeline's volume blocks put on its audio, as a step function of timeline time:
// a sorted list of spans with their levels (1 = as recorded, up to 2). Shared by the export's
// audio mix and the timeline's audio playback, so both play the same levels. A plain value;
// pure functions.
//
// Built from the blocks in the order of their start times (equal starts keep their list
// order): each block sets its level at its start and sets 1 again at its end. Where blocks
// overlap, the latest of these changes up to a time is in force, and of changes at the same
// instant the one made later in that order: a block ending inside another one therefore
// returns the audio to 1 until the next change, and a block starting where another ends takes
// over at once. Block times are rounded to the nearest 1/600 s.
class AudioGainEnvelope {
 public:
  struct Span {
    double start = 0;  // seconds, included
    double end = 0;    // seconds, excluded
    double level = 1;
    friend bool operator==(const Span&, const Span&) = default;
  };

  // Level 1 everywhere.
  AudioGainEnvelope() = default;
  static AudioGainEnvelope fromVolumeBlocks(const std::vector<AudioVolumeBlock>& blocks);

  // The level of a volume percentage: percent / 100, at most 2; 0 for 0 % or less (and NaN).
  static double levelForPercent(double percent);

  // The spans whose level is not 1, in time order, never overlapping; level 1 elsewhere.
  const std::vector<Span>& spans() const { return spans_; }
  bool isUnity() const { return spans_.empty(); }

  // The level in force at `time`.
  double level(double time) const;
  // The first time after `time` at which the level changes; infinity when it never does.
  double nextChange(double time) const;

  friend bool operator==(const AudioGainEnvelope&, const AudioGainEnvelope&) = default;

 private:
  std::vector<Span> spans_;
};

}  // namespace vorna
