#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/AudioTimelinePlacement.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/TakeTimeline.hpp"
#include "capture/WriterFinishStatus.hpp"
#include "document/SoundGap.hpp"
#include "media/AudioSamples.hpp"

namespace vorna {

class AudioFileWriter;

// Writes the microphone's AAC file (M4A: 2 channels, 44,100 Hz, 128,000 bit/s) from runs of
// samples stamped by the media clock. One writer writes one file.
//
// Lifecycle: idle (created; no file) -> writing (set up at the first valid run) -> finishing
// (`finish` called) -> finished. A failed set-up or write leads to a dead state: every later run
// is dropped.
//
// Timeline: the file starts at the take's start instant (without a take: at the first run's
// timestamp), and every sample plays at its capture time (`AudioTimelinePlacement`): leading
// silence when the first run comes later, silence over a hole in the capture (the first runs of
// the stream and the first after a hole are gathered for a quarter of a second and placed from
// the earliest start they allow, as the first ones often arrive as a burst stamped late),
// nothing after the take's stop instant, also when runs keep coming after it (samples a source
// delivers ahead of time wait until their time has come, so the stop cuts them too), and
// silence up to that instant when the capture ended earlier. Every stretch of silence put in
// place of sound is told (`soundGaps`).
//
// Threads: `append` is called from one capture thread; it takes the writer's lock itself and
// encodes there (audio is cheap; input of any rate, channel count and sample format is
// resampled and re-blocked to the encoder's frame size). `catchUp` may be called from another
// thread; it takes the lock too. `finish` is called from the owner's thread; it takes the
// lock, so a run is either encoded before the input is marked finished or dropped. The file is written in fragments of
// at most `kFragmentDuration` (`MuxerSettings::fragmented`), and the end of a burst of sound goes to the file when it
// arrives rather than with the next one, so a file cut short (a killed process) plays up to about a quarter of a second
// before the last sound that came, and a full disk fails the writer within about that of the failing write.
class AudioSampleBufferAssetWriter {
 public:
  // Told once when the file cannot be set up or later cannot be written or closed:
  // `audioOutputRejected`, with the system's reason when one is known. Called on the thread of the failing call without
  // the writer's lock held; the handler must not destroy the writer.
  using FailureHandler = std::function<void(const CaptureRecordingError&)>;

  // The longest stretch of encoded sound that waits in memory for its fragment to be cut. With
  // the encoder's delay (two blocks, 46 ms) and the stream's own fragment (20 ms), what a kill
  // loses of the sound that came stays within a quarter of a second; a fragment costs about
  // 150 bytes, 6% of the sound's bit rate at this length.
  static constexpr std::chrono::microseconds kFragmentDuration{100'000};

  // Touches no file.
  explicit AudioSampleBufferAssetWriter(std::filesystem::path outputPath, FailureHandler onFailure = {},
                                        std::shared_ptr<const TakeTimeline> take = nullptr);
  // Finishes the file when the owner has not.
  ~AudioSampleBufferAssetWriter();
  AudioSampleBufferAssetWriter(const AudioSampleBufferAssetWriter&) = delete;
  AudioSampleBufferAssetWriter& operator=(const AudioSampleBufferAssetWriter&) = delete;

  const std::filesystem::path& outputPath() const { return outputPath_; }

  // Invalid runs (no frames, no channels or no rate) are dropped.
  void append(const AudioSamples& samples);

  // Writes what has come due since the last run came: runs gathered at a stretch's start once
  // their time to settle is over, and held runs whose time has come (up to the stop). A source
  // that hands on seconds of sound at once delivers nothing for seconds after it, so without
  // this call what it delivered would wait for its next block to reach the file. Called
  // periodically from any thread while the file is written (`AudioAssetRecorder`); does nothing
  // before the first run and once finishing. A failed write fails the writer as `append` does.
  void catchUp();

  // Closes the file (completing it with silence up to the take's stop instant, when one is set).
  // The result is ready when this returns: `noFile` when nothing ever arrived, `failed` when the
  // writer is dead or closing failed. Calling it again returns the same result.
  std::shared_future<WriterFinishStatus> finish();

  // How the file ended, once that is known (after `finish`, or at once when the writer failed);
  // empty while the file is still being written.
  std::optional<WriterFinishStatus> finishStatus() const {
    if (result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    return result_.get();
  }

  // How many seconds of silence `finish` put at the file's end, up to the take's stop, after
  // the last sound that came (0 before `finish`, and without a stop).
  double silenceAtEnd() const;

  // Every stretch of the file so far that holds silence in place of sound that never came:
  // before the first sound, over a hole in the capture, and (once finished) up to the stop,
  // each at least `kShortestGapSeconds` long (less is the jitter of the sound's stamps). Any
  // thread.
  static constexpr double kShortestGapSeconds = 0.05;
  std::vector<SoundGap> soundGaps() const;

  // The media-clock timestamp at which the file's timeline starts; empty until the first run.
  std::optional<std::int64_t> startTimestamp() const;

 private:
  // Queues `samples` where the placement puts them, then writes what is due (the lock held).
  // Throws MediaError.
  void place(const AudioSamples& samples);
  // Under lock_, after a failed write: ends the writer as failed; the cause, to be reported
  // once the lock is let go.
  std::string failWhileLocked(const std::exception& failure);
  // Gathers the runs of a stretch (the stream's first, or the first after a break) for
  // `kStretchSettleMicroseconds`, then places them from the earliest start they allow (the lock
  // held). Throws MediaError.
  void collectStretch(const AudioSamples& samples);
  void settleStretch();
  // The file position (frames) up to which held runs are written now: the clock's position,
  // or earlier runs once `kMaxHeldSeconds` are held; never past the take's stop (the lock held).
  std::int64_t due() const;
  // Counts `frames` of silence put in at file position `from` (lock_ held).
  void noteSilence(std::int64_t from, std::int64_t frames);
  // Writes the queued frames before file position `limit` (frames), splitting a run at it, and
  // the file's gathered fragment when the writer has caught up with the clock after it fell
  // behind.
  void release(std::int64_t limit);

  const std::filesystem::path outputPath_;
  const FailureHandler onFailure_;
  const std::shared_ptr<const TakeTimeline> take_;

  mutable std::mutex lock_;
  // Guarded by lock_:
  bool isFinishing_ = false;
  std::unique_ptr<AudioFileWriter> file_;
  std::optional<std::int64_t> firstTimestamp_;
  std::optional<AudioTimelinePlacement> placement_;
  AudioFormat format_;  // of the first run
  // The first runs of a stretch, gathered before any is placed.
  static constexpr std::int64_t kStretchSettleMicroseconds = 250'000;
  std::vector<AudioSamples> stretchRuns_;
  std::int64_t stretchCollectedFrom_ = 0;
  // Placed runs whose file position lies ahead of the clock (a source that delivers ahead of
  // time), held until their time comes, so that the stop can still cut them. At most
  // `kMaxHeldSeconds` are held; beyond that the oldest are written anyway.
  static constexpr int kMaxHeldSeconds = 5;
  std::deque<AudioSamples> held_;
  std::int64_t heldStart_ = 0;  // file position of the first held frame
  std::int64_t heldFrames_ = 0;
  // Whether the writer fell behind the clock (the last sample written more than
  // `kBehindSeconds` before the instant its run came) since it last caught up (within
  // `kCaughtUpSeconds`), when what it has gathered goes to the file. A source's usual latency
  // and this process's wake-ups stay below both, so a steady source's fragments are cut by the
  // muxer alone. The runs of a burst come back to back, each once the one before is written:
  // they all came when the first did, so the time spent writing them does not count.
  static constexpr double kBehindSeconds = 0.5;
  static constexpr double kCaughtUpSeconds = 0.25;
  static constexpr std::int64_t kBackToBackMicroseconds = 5'000;
  bool isBehind_ = false;
  std::int64_t cameAt_ = 0;    // media clock: when the run being written came, at the latest
  std::int64_t lastDone_ = 0;  // media clock: when `append` last returned
  double silenceAtEnd_ = 0;

  // Taken after lock_ where both are held, never before it: `soundGaps` takes only this one,
  // so that a write under way (lock_ held) never holds up its caller.
  mutable std::mutex silencesLock_;
  // Guarded by silencesLock_: the file's stretches of silence put in place of sound, [from,
  // to) in frames, in file order, and the sample rate they count in.
  std::vector<std::pair<std::int64_t, std::int64_t>> silences_;
  int silencesRate_ = 0;

  std::promise<WriterFinishStatus> done_;
  const std::shared_future<WriterFinishStatus> result_;
};

}  // namespace vorna
