#pragma once

#include "export/ExportSourceClip.hpp"

namespace vorna {

// Whether a recorded microphone piece can be mixed yet, found by opening its file and reading
// its index (no sample is decoded). The timeline's audio playback checks every piece before it
// plays a timeline, and checks again, a little later, only the pieces whose files could not
// be read: a file still being finished becomes readable, one that opens stays as it is.
enum class AudioPieceReadiness {
  playable,       // the file holds audio after the piece's `mediaStartTime`
  nothingToPlay,  // the file opens but has no audio stream, or ends at or before `mediaStartTime`
  unreadable,     // the file is missing or cannot be opened or read (yet)
};

// A piece longer than what its file has after `mediaStartTime` stays playable: the mix plays
// what there is and silence for the rest, as the export does. Any thread; touches nothing but
// the file. Never throws for a bad file.
AudioPieceReadiness checkAudioPiece(const ExportAudioClip& piece);

}  // namespace vorna
