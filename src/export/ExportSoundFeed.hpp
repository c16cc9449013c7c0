#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "export/ExportAudioMix.hpp"
#include "export/ExportAudioMux.hpp"
#include "media/AudioEncoder.hpp"
#include "media/EncodedPacket.hpp"
#include "media/StreamParameters.hpp"

namespace vorna {

// The sound of an export (the request's clips mixed by ExportAudioMix with the volume blocks'
// envelope, encoded as AAC, 44,100 Hz stereo, 192,000 bit/s), made on a thread of its own just
// ahead of the muxer that writes it beside the pictures.
//
// A bounded hand-off measured in time, not in packets: the muxer asks for the sound that starts
// before a time (`takeBefore`), and the thread mixes and encodes only while what it has made
// ends less than `lead` seconds past the latest time asked for; then it waits. So the sound
// never lies in memory for longer than that (about 24 kB a second), whatever the length of the
// export. Nothing is dropped: a muxer that asks beyond what is made waits for it. The packets,
// in their order, are those of the whole mix encoded in one go.
//
// The muxer writes a video packet after the sound that starts before `kAheadOfVideo` seconds
// past the packet's decoding time (`takeBeside`), and the rest after the last one
// (`takeRest`): the two streams then lie side by side in the file.
//
// Threads: one thread (the muxer's) calls every member; the feed's own thread opens the clips
// and the encoder, mixes and encodes. A failure there (MediaError: a clip that cannot be opened
// or decoded, the encoder) is thrown by every later call. Destroying the feed stops and joins
// its thread.
class ExportSoundFeed {
 public:
  static constexpr double kLeadSeconds = 1.0;
  static constexpr double kAheadOfVideo = 0.5;

  // Starts at once; `request`'s rendered file and output are not used.
  explicit ExportSoundFeed(const ExportAudioMuxRequest& request, double leadSeconds = kLeadSeconds);
  ~ExportSoundFeed();
  ExportSoundFeed(const ExportSoundFeed&) = delete;
  ExportSoundFeed& operator=(const ExportSoundFeed&) = delete;

  // Waits until the clips are opened: whether some clip holds audio. Without, there is no sound
  // to ask for (and no audio track to write).
  bool hasAudio();
  // The encoded stream's, for the muxer's audio stream. Only with audio.
  StreamParameters streamParameters();

  // The packets not taken yet of the runs that start before `seconds` (timeline seconds), in
  // order; waits until the thread has made them. Past the end of the sound, the encoder's last
  // packets come too. Only with audio.
  std::vector<EncodedPacket> takeBefore(double seconds);
  // The sound to write before a video packet: what starts before `kAheadOfVideo` seconds past
  // its decoding time.
  std::vector<EncodedPacket> takeBeside(const EncodedPacket& videoPacket);
  // Every packet not taken yet, to the end of the stream.
  std::vector<EncodedPacket> takeRest() { return takeBefore(std::numeric_limits<double>::infinity()); }

  // Rethrows the thread's failure, when there was one.
  void rethrowFailure();

  // How far the sound is made (seconds of the timeline), and the most it ever lay beyond the
  // latest time asked for; for tests and diagnostics.
  double madeSeconds() const;
  double mostAheadSeconds() const;

 private:
  struct Run {
    std::int64_t from = 0;  // the mix's position before the run, in sample frames
    std::vector<EncodedPacket> packets;
    bool last = false;  // the encoder's flush: the stream ends with it
  };

  void run(const ExportAudioMuxRequest& request, double lead, const std::stop_token& stop);
  // Waits, with `lock` held, until the clips are opened or the thread failed; rethrows a failure.
  void waitOpened(std::unique_lock<std::mutex>& lock);

  // Used by the feed's thread alone.
  std::optional<ExportAudioMix> mix_;
  std::optional<AudioEncoder> encoder_;

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  // Guarded by mutex_.
  bool opened_ = false;
  std::optional<StreamParameters> parameters_;  // the encoder's, when some clip holds audio
  std::exception_ptr failure_;
  std::deque<Run> runs_;    // made, not yet taken
  std::int64_t made_ = 0;   // sample frames mixed and encoded
  bool lastMade_ = false;   // the encoder's flush is among the runs made
  bool lastTaken_ = false;  // and was taken
  double asked_ = 0;        // the latest time asked for
  double mostAhead_ = 0;    // the most `made_` ever lay beyond `asked_`, in seconds
  std::jthread thread_;     // last: started after and stopped before what it uses
};

}  // namespace vorna
