#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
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
#include <thread>

#include "capture/BoundedQueue.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/PacedIntervals.hpp"
#include "capture/RecordingMediaSettings.hpp"
#include "capture/RecordingPresetCalibration.hpp"
#include "capture/TakeTimeline.hpp"
#include "capture/WriterFinishStatus.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

class VideoFileWriter;

// What a video writer has done so far.
struct VideoWriterStatistics {
  std::int64_t acceptedFrames = 0;  // taken into the queue (each ends up in the file unless writing fails)
  std::int64_t droppedFrames =
      0;  // refused: queue full, a timestamp not after the last, no interval left, or after the stop
  std::int64_t droppedAfterStop = 0;    // of those, the frames captured after the take's stop
  std::int64_t droppedAtFinish = 0;     // of those, pictures left out to finish in time (see the class comment)
  std::int64_t encodedFrames = 0;       // new pictures written
  std::int64_t encodeMicroseconds = 0;  // time spent converting and encoding, on the writer's threads
  // With a frame interval: the intervals accounted for so far (at the end, every interval from
  // the file's start to the take's stop), each one a new picture, a repeat or merged.
  std::int64_t intervals = 0;
  std::int64_t repeatedFrames = 0;   // the picture before written again at an interval that got no new one
  std::int64_t mergedIntervals = 0;  // intervals with no frame of their own: the frame before lasts longer
  // Repeats and merged intervals the source asked for: its picture stood still, or it had none
  // yet (the intervals before the first picture's own, which show it held).
  std::int64_t unchangedIntervals = 0;
  // The recording coding the file is coded with (see `recordingCodings`); empty until it is
  // opened.
  std::string encoderPreset;
};

// Writes one H.264 video file (a screen or window slot into MP4, a camera slot into MOV) from
// frames stamped by the media clock. One writer writes one file.
//
// Lifecycle: idle (created; no file, no thread) -> writing (the first frame fixed the picture
// size and the file's start) -> finishing (`finish` called) -> finished. A failed set-up or a
// failed write leads to a dead state: every later frame is dropped.
//
// Threads: `append` is called from one capture thread and never blocks beyond the writer's
// lock. Frames wait in a queue of fixed depth; a frame offered while the queue is full is
// dropped and counted (the writer is "not ready for more media data"). The writer's converter
// thread takes them in order and converts each to the encoder's pictures, at most
// `kConvertedAhead` ahead of the encoder, which codes them on the writer's own thread: a large
// picture's conversion runs while the encoder codes the one before. `finish` is called from the owner's thread. `lock_`
// serialises appends and the start of `finish`, so a frame is either queued before the input is marked finished, and
// then written, or dropped.
//
// Pictures: the first frame fixes the file's size (at least 2 x 2, padded to even sizes). A
// later frame of another size is scaled to that size, keeping its aspect ratio, with black
// bars. The file's timeline starts at the take's start instant (without a take: at the first
// frame's timestamp); the first frame is shown from there, so a stream that starts late holds
// its first picture, and frames captured after the take's stop instant are dropped. The file
// is written in fragments, one per key frame and at most 0.4 s each, so a file cut short plays
// up to its last fragment and a full disk fails the writer within about a second. A
// file whose first frame is YUV with a colour matrix (a camera's BT.601) keeps that matrix and
// is tagged with it; any other file is converted to and tagged BT.709.
//
// Without a frame interval each frame is written at its own time, and the last picture is
// written once more so that it lasts to the take's stop.
//
// With a frame interval the file's frames fall on the intervals from its start, one frame
// each at most, and new pictures come first:
// - A picture takes the interval its time is nearest to, or the next one when that is taken
//   already (a grab that ran late); one that would need a later one still is refused, so a
//   late picture never adds a frame.
// - An interval whose picture has not come an interval after its time gets the last picture
//   again, written while no new picture waits. Intervals still open when a new picture is
//   taken while another one waits behind it (the writer is behind) get no frame: the frame
//   before lasts through them (`mergedIntervals`), so repeats never delay new pictures and the
//   writer spends its time on those. At most `kRepeatsInARow` repeats are written at once;
//   older open intervals are merged the same way.
// - A frame of no size at all (no pixels) says the source's picture stood still at that time: its
//   interval repeats the last picture, counted as unchanged, and holds no capture buffer.
// - At the finish the intervals up to the take's stop are closed the same way, so the file
//   lasts to the stop and a finish costs at most `kRepeatsInARow` repeats after the queue.
// - The finish is bounded in time: once the take has stopped, a queued picture whose encode
//   (as long as the last one took) would end later than `kFinishBudgetMicroseconds` after the
//   stop is left out and counted (`droppedAtFinish`), and so is every one after it. Before
//   that, when the time left allows fewer pictures than are queued, the ones encoded are
//   spread over the queue's time, the newest among them (`keepAtFinish`), and the others are
//   left out and counted the same way; no repeat is written before a new picture then. A
//   picture left out has its intervals merged into the frame before, and only the stop's own
//   interval is repeated, which ends the file. A writer far behind on a large picture (seconds of queued 4K frames on
//   a busy machine) thus closes its file within about a second of the stop. The file's first
//   picture is always written.
// The time an interval is waited for is read from `clock` (the media clock).
class SampleBufferAssetWriter {
 public:
  // Told once when the file cannot be set up (exists already, cannot be created, encoder
  // refused) or later cannot be written or closed: `streamRecordingOutputRejected`, with the
  // system's reason when one is known ("No space left on device"). Called on the writer's own thread,
  // without the writer's lock held; the handler must not destroy the writer. Owners map it to their own slot's message
  // and hand it to their main thread.
  using FailureHandler = std::function<void(const CaptureRecordingError&)>;

  static constexpr std::size_t kDefaultQueueDepth = 8;
  static constexpr std::int64_t kRepeatsInARow = PacedIntervals::kRepeatsInARow;
  static constexpr std::int64_t kFinishBudgetMicroseconds = PacedIntervals::kFinishBudgetMicroseconds;
  static constexpr std::size_t kConvertedAhead = 2;
  using Clock = std::function<std::int64_t()>;

  // Touches no file and starts no thread. `fileType` is `mpeg4` or `quickTimeMovie`.
  SampleBufferAssetWriter(std::filesystem::path outputPath, AssetFileType fileType, FailureHandler onFailure = {},
                          std::size_t queueDepth = kDefaultQueueDepth,
                          std::shared_ptr<const TakeTimeline> take = nullptr,
                          std::optional<std::int64_t> frameIntervalMicroseconds = std::nullopt, Clock clock = {});
  // Finishes the file when the owner has not, and waits for it.
  ~SampleBufferAssetWriter();
  SampleBufferAssetWriter(const SampleBufferAssetWriter&) = delete;
  SampleBufferAssetWriter& operator=(const SampleBufferAssetWriter&) = delete;

  const std::filesystem::path& outputPath() const { return outputPath_; }

  // Codes the file with the preset `presets` measured for its size, when it has one (else the
  // size's own, `recordingVideoSettings`). Called before the first frame; it is read when the
  // file is opened.
  void useMeasuredPresets(std::shared_ptr<RecordingPresetCalibration> presets);

  // Offers a frame; it is queued or dropped. Frames must come in timestamp order: one whose
  // timestamp is not after the last accepted one is dropped. With a frame interval, an empty
  // frame of no size carrying only a timestamp tells that the picture did not change.
  void append(VideoFrame frame);

  // Marks the input finished and returns a result that becomes ready once the file is closed:
  // at once when no frame ever arrived (`noFile`) or the writer is dead (`failed`). Calling it
  // again returns the same result.
  std::shared_future<WriterFinishStatus> finish();

  // How the file ended, once that is known (after `finish`, or at once when the writer failed);
  // empty while the file is still being written.
  std::optional<WriterFinishStatus> finishStatus() const {
    if (result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    return result_.get();
  }

  // The media-clock timestamp at which the file's timeline starts; empty until the first frame.
  std::optional<std::int64_t> startTimestamp() const;
  VideoWriterStatistics statistics() const;

 private:
  using Convert = std::function<VideoFrame(const VideoFrame&)>;
  // The writer's thread: sets the file up, encodes queued frames until finished, closes.
  void run();
  // The converter's thread: converts queued frames into `converted_` until the input is
  // finished and every frame is taken, or `stopConverting_`.
  void convertQueued(const Convert& convert);
  // Waits (with the lock held in `guard`) for the next converted frame; empty once the input is
  // finished and every frame is encoded.
  std::optional<VideoFrame> nextConverted(std::unique_lock<std::mutex>& guard);
  // Whether a frame waits to be encoded: queued, being converted or converted. Under the lock.
  bool framesWaiting() const { return !queue_.empty() || converting_ || !converted_.empty(); }
  // Marks the writer dead, empties the queue and tells the owner (once), with the system's
  // reason when one is known.
  void fail(const std::string& cause);
  // Without a frame interval: shows the last picture on to the take's stop instant.
  void holdLastPicture(VideoFileWriter& file, const VideoFrame& lastPicture, std::int64_t lastTime);
  // With a frame interval: writes the queued frames on the intervals that `PacedIntervals`
  // decides (see the class comment).
  void runOnIntervals(VideoFileWriter& file);
  // Copies the interval counts into the statistics (the second with the lock held).
  void publish(const PacedIntervalCounts& counts);
  void publishUnderLock(const PacedIntervalCounts& counts);
  // Whether the picture the converter just took from the queue is encoded, once the take has
  // stopped and the budget leaves time for fewer than those waiting (`keepAtFinish`). Under
  // the lock.
  bool keptAtFinish() const;

  const std::filesystem::path outputPath_;
  const AssetFileType fileType_;
  const FailureHandler onFailure_;
  const std::shared_ptr<const TakeTimeline> take_;
  const std::optional<std::int64_t> frameInterval_;
  const Clock clock_;

  mutable std::mutex lock_;
  std::condition_variable wake_;           // the converter: a frame queued, room ahead, or the finish
  std::condition_variable readyToEncode_;  // the encoder: a frame converted, or the converter done
  // Guarded by lock_:
  bool isFinishing_ = false;
  BoundedQueue<VideoFrame> queue_;
  std::deque<VideoFrame> converted_;      // converted, waiting for the encoder
  bool converting_ = false;               // the converter holds a frame it took from the queue
  bool convertedAll_ = false;             // the converter has stopped: nothing more will come
  bool stopConverting_ = false;           // the encoder has stopped: the converter stops too
  bool leaveOut_ = false;                 // the finish's budget is spent: queued pictures are not converted
  std::int64_t encodeCost_ = 0;           // how long a picture takes to encode lately, in microseconds
  std::int64_t leftOutInARow_ = 0;        // pictures the converter left out since it last kept one
  std::exception_ptr conversionFailure_;  // why the converter stopped, when a conversion failed
  std::optional<std::int64_t> firstTimestamp_;
  std::optional<std::int64_t> lastTimestamp_;  // of the file: queued frames carry file times
  std::int64_t firstPictureTime_ = 0;          // when the first picture came, in file time
  RecordingCanvas canvas_;
  ColorMatrix matrix_ = ColorMatrix::bt709;
  std::shared_ptr<RecordingPresetCalibration> presets_;
  VideoWriterStatistics statistics_;
  bool threadStarted_ = false;

  std::promise<WriterFinishStatus> done_;
  const std::shared_future<WriterFinishStatus> result_;
  // Declared last: stops (joins) before the state it uses goes away.
  std::jthread encoder_;
};

}  // namespace vorna
