#pragma once

// Plays one slot's recorded media on the canvas, kept at the timeline time the canvas gives
// it: the main-thread side of a playback video, with its decoding thread
// (`SourcePlaybackWorker`). Made when a source block gets a playback clip and destroyed when
// the clip is withdrawn or the block goes; destruction stops and joins the thread first, so
// no picture arrives afterwards.
//
// The player keeps its own time: paused at the time it was last sent to, or playing on the
// steady clock from the time at which it started. The canvas hands it every change:
//  - a new source or segment list pauses the player at the clip's time and opens the list on
//    the thread (the last picture stays meanwhile), which then shows that time at once. When
//    the newest list is open, a player that is to play (or whose clip's time moved meanwhile)
//    seeks to the clip's time and playing flag as they are then. A list superseded before it
//    opened never becomes current.
//  - a new time, ratio or the same list again: while playing and within 0.45 s of the clip's
//    time, nothing but play; otherwise an exact seek to the clip's time, then play when the
//    canvas plays.
//  - play starts the clock where the player stands (no seek); pause stops it and seeks
//    exactly to the clip's time.
// Every request carries a generation, and a picture made for an older request than the
// newest is dropped, so a stale seek never shows.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "document/PlaybackClip.hpp"
#include "export/ExportSourceReader.hpp"
#include "ui/canvas/PlaybackClock.hpp"
#include "ui/canvas/PlaybackDrawTarget.hpp"
#include "ui/canvas/SourcePlaybackWorker.hpp"
#include "ui/canvas/SourcePlaybackWorkerSpares.hpp"

namespace vorna {

class SourcePlaybackPlayer {
 public:
  // How far the player may run from the clip's time before a clip change seeks (seconds).
  static constexpr double driftLimit = 0.45;

  struct Stats {
    int loads = 0;  // segment lists sent to be opened
    int seeks = 0;
    int plays = 0;
    int pauses = 0;
  };

  // `pictureChanged` is called on the main thread whenever `picture()` changes. Files are
  // opened through `probes` (see `SourcePlaybackWorker`). With `spares` (whose workers share
  // this clock and these probes), the player runs on a kept worker when there is one and
  // leaves its worker there when it goes; `firstSegments`, the list the first clip carries,
  // picks the kept worker that has it open already.
  SourcePlaybackPlayer(std::shared_ptr<const PlaybackClock> clock, std::function<void()> pictureChanged,
                       std::shared_ptr<PlaybackFileProbes> probes = nullptr,
                       std::shared_ptr<SourcePlaybackWorkerSpares> spares = nullptr,
                       const std::vector<SourcePlaybackSegmentClip>& firstSegments = {});
  ~SourcePlaybackPlayer();
  SourcePlaybackPlayer(const SourcePlaybackPlayer&) = delete;
  SourcePlaybackPlayer& operator=(const SourcePlaybackPlayer&) = delete;

  // The block's clip and the timeline's playing flag, at every change; the first call is the
  // block's first appearance.
  void update(const SourcePlaybackClip& clip, bool isPlaying);
  // A picture to show until the player's first answer arrives: the one the slot showed before
  // the player came (its live picture at the end of a take), so that the slot does not go
  // blank while the media opens. Ignored once the player has a picture.
  void holdPicture(ExportSourceFrame picture);
  // Where the picture is drawn; a change rescales the picture shown.
  void setDrawTarget(const PlaybackDrawTarget& target);

  // The picture to draw: scaled to the draw target's content size; none where the media
  // shows nothing (no segment covers the time) or before the first picture (unless one is
  // held). A request's picture replaces the one shown only when it is ready, so a seek keeps
  // the last picture on screen meanwhile.
  const ExportSourceFrame* picture() const { return picture_ ? &*picture_ : nullptr; }

  // The player's own time (timeline seconds).
  double currentTime() const;
  bool isPlayerPlaying() const { return isPlayerPlaying_; }
  bool isLoading() const { return isLoading_; }
  // The newest list is open and the thread has answered the newest request.
  bool isSettled() const { return !isLoading_ && answeredGeneration_ == generation_; }
  // The player's time is not finite or lies more than `driftLimit` from the clip's.
  bool needsSeek() const;

  const Stats& stats() const { return stats_; }
  const SourcePlaybackWorker& worker() const { return *worker_; }

 private:
  void configurePlayer();
  void updatePlayback();
  void seekToClipTime(double time, bool play);
  void play();
  void pause();
  void send();
  void handle(SourcePlaybackResult result);

  const std::shared_ptr<const PlaybackClock> clock_;
  const std::function<void()> pictureChanged_;
  const std::shared_ptr<SourcePlaybackWorkerSpares> spares_;

  std::optional<SourcePlaybackClip> clip_;
  bool isPlaying_ = false;

  std::optional<SourceID> loadedSourceID_;
  std::vector<SourcePlaybackSegmentClip> loadedSegments_;
  std::uint64_t listNumber_ = 0;
  bool isLoading_ = false;

  std::uint64_t generation_ = 0;
  std::uint64_t answeredGeneration_ = 0;
  bool isPlayerPlaying_ = false;
  double anchorTime_ = 0;   // the player's time at `anchorClock_`
  double anchorClock_ = 0;  // clock reading

  PlaybackDrawTarget target_;
  std::optional<ExportSourceFrame> picture_;
  Stats stats_;

  // Declared last: its thread stops before the state it reports into goes.
  std::unique_ptr<SourcePlaybackWorker> worker_;
};

}  // namespace vorna
