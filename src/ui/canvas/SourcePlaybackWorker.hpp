#pragma once

// The decoding thread of one slot's playback video.
//
// The main thread hands it three values, each replacing the one waiting before it: the slot's
// segment list (numbered), the newest request (show a time paused, or play from a time on the
// clock) with its generation, and where the picture is drawn. The thread takes the newest of
// each whenever it wakes, so requests that were superseded before it got to them are never
// decoded; a segment list superseded while it is being opened is abandoned between files.
//
// The segment list is opened as the export's readers (`ExportSourceReaderClip`, one decoding
// core and one rule for which frame a time shows). A segment whose file cannot be opened, has
// no video, lasts no time, or starts at or after its file's end is left out silently; the
// others play. Pictures are decoded and scaled here, straight to the size they are drawn at.
//
// A request that is superseded while its frame is being decoded is dropped between two frames
// and the newest one served instead.
//
// Results go back through the owner's main-thread queue, merged while the main thread has not
// taken them: the newest picture (tagged with the generation of the request it answers; an
// empty picture when no segment covers the time) and the number of the newest list opened.
//
// While playing, the thread sleeps until the next frame falls due on the clock (at most 20 ms
// at a time, so a clock that tests move is followed too) and decodes at most the one frame
// after the shown one. Memory: the decoder's frames, the frame read ahead, one scaled picture.
//
// Created and destroyed on the main thread; destruction stops and joins the thread, after
// which nothing is delivered. A worker whose player goes may be parked instead (see
// `SourcePlaybackWorkerSpares`) and attached to the next player: its thread, scaler and picture
// buffers carry on, nothing else of the player before.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "concurrency/MainThreadQueue.hpp"
#include "document/PlaybackClip.hpp"
#include "export/ExportFileSourceReader.hpp"
#include "export/ExportSourceReader.hpp"
#include "ui/canvas/PlaybackClock.hpp"
#include "ui/canvas/PlaybackDrawTarget.hpp"
#include "ui/canvas/PlaybackFileProbes.hpp"

namespace vorna {

struct SourcePlaybackRequest {
  std::uint64_t generation = 0;
  double time = 0;         // timeline seconds shown, or played from
  bool isPlaying = false;  // play on from `time`, which plays at `clockStart`
  double clockStart = 0;   // a reading of the player's clock
};

struct SourcePlaybackResult {
  std::uint64_t loadedList = 0;  // the number of the newest segment list opened; 0: none yet
  bool hasPicture = false;       // the result carries a new picture
  std::uint64_t pictureGeneration = 0;
  std::optional<ExportSourceFrame> picture;  // none: nothing to show at that time
};

class SourcePlaybackWorker {
 public:
  using Deliver = std::function<void(SourcePlaybackResult)>;

  // `deliver` runs on the main thread, from the event loop, never after destruction. Files are
  // opened through `probes` (shared with the canvas's other players; none: a set of its own).
  SourcePlaybackWorker(std::shared_ptr<const PlaybackClock> clock, Deliver deliver,
                       std::shared_ptr<PlaybackFileProbes> probes = nullptr);
  ~SourcePlaybackWorker();
  SourcePlaybackWorker(const SourcePlaybackWorker&) = delete;
  SourcePlaybackWorker& operator=(const SourcePlaybackWorker&) = delete;

  // Main thread. Stops the work in progress (waiting for it as destruction does), lets the
  // segment list go (its decoders are kept aside as `PlaybackFileProbes` keeps them), and
  // forgets the list, the request, the draw target, any result not yet delivered and the
  // counts. Nothing is delivered until `attach`; the next list is numbered from 1 again.
  void park();
  // Main thread, after `park`: results go to `deliver` from now on.
  void attach(Deliver deliver);
  // Main thread, on a parked worker: opens `segments` ahead, as `load` would, and decodes
  // the first picture of the last piece (the newest take's, after a take), which readies its
  // file, its decoder and their threads for the seek that comes; nothing is delivered. A
  // `load` of the same list, after `attach`, then takes it as opened at once. A `park` lets
  // it go; anything newer stops the decoding between two frames.
  void prepare(std::vector<SourcePlaybackSegmentClip> segments);

  // Main thread. `number` grows with every list.
  void load(std::uint64_t number, std::vector<SourcePlaybackSegmentClip> segments);
  void request(const SourcePlaybackRequest& request);
  void setDrawTarget(const PlaybackDrawTarget& target);

  // Counts for tests and diagnostics (any thread).
  int requestsServed() const { return requestsServed_.load(); }
  int picturesScaled() const { return picturesScaled_.load(); }
  int listsOpened() const { return listsOpened_.load(); }
  // Over all lists: decoding restarts (see `ExportSourceReaderStats`) and the files the
  // decoders opened themselves, beyond the ones `probes` handed over.
  int decoderStarts() const { return decoderStarts_.load(); }
  int filesReopened() const { return filesReopened_.load(); }
  // Whether a list given by `prepare` is open, its last piece's first picture decoded.
  bool isReadyAhead() const { return readyAhead_.load(); }

 private:
  struct PendingList {
    std::uint64_t number = 0;  // 0: opened ahead (see `prepare`)
    std::vector<SourcePlaybackSegmentClip> segments;
  };

  void run(std::stop_token stop);
  // The opened reader, or none when a newer list arrived or the thread is stopping.
  std::unique_ptr<ExportFileSourceReader> open(const PendingList& list, const std::stop_token& stop);
  bool hasNewerList() const;
  void post(SourcePlaybackResult result);
  void take();

  const std::shared_ptr<const PlaybackClock> clock_;
  Deliver deliver_;  // main thread only
  const std::shared_ptr<PlaybackFileProbes> probes_;

  mutable std::mutex lock_;
  std::condition_variable_any wake_;
  std::optional<PendingList> pendingList_;        // guarded by lock_
  std::optional<SourcePlaybackRequest> request_;  // guarded by lock_
  PlaybackDrawTarget target_;                     // guarded by lock_
  bool changed_ = false;                          // guarded by lock_: something new since the last look
  std::optional<SourcePlaybackResult> waiting_;   // guarded by lock_: not yet taken by the main thread
  bool takeScheduled_ = false;                    // guarded by lock_
  bool parking_ = false;                          // guarded by lock_: `park` waits for the thread
  std::condition_variable_any parked_;

  std::atomic<int> requestsServed_ = 0;
  std::atomic<int> picturesScaled_ = 0;
  std::atomic<int> listsOpened_ = 0;
  std::atomic<int> decoderStarts_ = 0;
  std::atomic<int> filesReopened_ = 0;
  std::atomic<bool> readyAhead_ = false;

  MainThreadQueue queue_;
  // Declared last: stopped and joined before anything it uses goes.
  std::jthread thread_;
};

}  // namespace vorna
