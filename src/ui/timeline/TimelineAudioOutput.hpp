#pragma once

// The sound of the timeline's audio playback: one worker thread that mixes the installed
// composition (TimelineAudioComposition.hpp) and feeds one PulseAudio stream per playback
// (PulsePlaybackStream.hpp, 44,100 Hz stereo float), kept until the playback pauses or the
// composition is replaced while playing: a seek while playing drops what the stream holds and
// writes on from the new place, a new gain or mute while playing is mixed again from the
// sample being heard; a paused stream (made ready) serves the next composition too. The
// stream holds about `buffer` of sound ahead, enough to ride out a stall of the worker on a
// loaded machine; the worker and the stream's thread ask for a raised priority.
//
// A paused position that stands for a moment gets the next play ready: the stream is opened
// corked and the first `buffer` of sound is mixed, so that a play only hands it over and
// uncorks (opening a stream and the pieces' decoders is what takes long on a busy machine).
// A play told how long ago the picture set off starts the sound that much further on, where
// the picture is.
//
// Threads: every member is called on the main thread (the owner's) and returns at once. The
// calls become commands in a small queue that the worker applies in order; what comes back is
// the time of the sample being heard (what was handed over minus what the stream and the sound
// server still hold), which the worker publishes after each step and `currentTime` reads
// without waiting, and the start of each run of sound (`SoundStart`), which the worker posts to
// the owner's thread, where the listener gets it from the event queue. Until the worker has
// applied a seek or a new item, `currentTime` gives the time asked for, so a seek is seen at
// once.
//
// Decoders are opened by the mix half a second before the stream reaches a piece and closed
// when it has passed it; a seek closes them all. An output that cannot start (no sound
// server, the device gone) or that fails while playing leaves the stream silent: the time
// then runs on the steady clock, nothing is reported, and the output is tried again at the
// next play, seek or item. Destruction stops the sound and joins the worker; an output still
// waiting for the sound server (one that accepts and never answers) gives up at once, so the
// owner never waits out the server's timeout.

#include <QByteArray>
#include <QObject>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "timeline/AudioGainEnvelope.hpp"
#include "ui/timeline/TimelineAudioComposition.hpp"

namespace vorna {

struct OutputCommand;

class TimelineAudioOutput {
 public:
  struct Settings {
    // The sound server's name of the output device (the sink); empty for the system's
    // default output.
    QByteArray deviceID;
    // How much sound is handed over ahead of what is heard.
    std::chrono::milliseconds buffer{400};
    // The sound server's address; empty for the environment's.
    std::string server{};
  };

  // How a run of sound (a play, a seek that plays, or a new gain or mute mixed again while
  // playing) set off: its first sample heard, or no sound to be had for it (the time then runs
  // on the steady clock). Nothing is reported for a run paused or moved before it was heard.
  struct SoundStart {
    std::uint64_t command = 0;  // the command that started the run (see `lastCommand`)
    bool heard = false;
    double time = 0;                             // the timeline time heard at `at`
    std::chrono::steady_clock::time_point at{};  // on the steady clock
  };
  using SoundStartListener = std::function<void(const SoundStart&)>;

  explicit TimelineAudioOutput(Settings settings);
  ~TimelineAudioOutput();
  TimelineAudioOutput(const TimelineAudioOutput&) = delete;
  TimelineAudioOutput& operator=(const TimelineAudioOutput&) = delete;

  // Replaces what is played (paused, at 0) and its gain; the old mix's files close.
  void replaceItem(std::shared_ptr<const TimelineAudioComposition> item, AudioGainEnvelope gain);
  bool hasItem() const { return hasItem_; }
  // A new gain for the current item; opens and closes no file.
  void setGain(AudioGainEnvelope gain);
  void setMuted(bool muted);
  bool isMuted() const { return muted_; }
  // `late`: how long ago the picture set off from the current time; the sound skips as much.
  void play(std::chrono::steady_clock::duration late = {});
  void pause();
  // Whether the output was last told to play.
  bool isPlaying() const { return playing_; }
  // Moves to the sample at `seconds` (at least 0), dropping what was buffered; then plays or
  // stays paused.
  void seek(double seconds, bool thenPlay);
  // Timeline seconds of the sample being heard; not a number without an item.
  double currentTime() const;
  // Called on the owner's thread for every run's start, from the event queue; never after the
  // output has gone.
  void setSoundStartListener(SoundStartListener listener) { listener_ = std::move(listener); }
  // The number of the last command posted; commands posted later have higher ones.
  std::uint64_t lastCommand() const { return nextSequence_; }

  // -- Observation --
  int seekCount() const { return seeks_; }
  // Decoders the worker's mixes have opened in all.
  int decoderOpenCount() const;
  // Sound outputs (server streams) opened in all, and whether one is playing now.
  int soundStartCount() const;
  bool isSoundRunning() const;

 private:
  struct Shared;
  class Worker;
  void post(OutputCommand command, bool movesPosition, double time);

  // Receives the worker's reports on the owner's thread; its posted calls go with it.
  QObject reports_;
  SoundStartListener listener_;
  std::shared_ptr<Shared> shared_;
  bool hasItem_ = false;
  bool muted_ = false;
  bool playing_ = false;
  int seeks_ = 0;
  std::uint64_t nextSequence_ = 0;
  std::uint64_t positionSequence_ = 0;  // the last command that moved the position
  double positionTime_ = 0;             // where it moved it to
  QThread thread_;
  Worker* worker_ = nullptr;  // lives on `thread_`; deleted after it has ended
};

}  // namespace vorna
