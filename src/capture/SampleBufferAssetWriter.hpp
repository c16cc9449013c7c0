#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "capture/BoundedQueue.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/RecordingMediaSettings.hpp"
#include "capture/TakeTimeline.hpp"
#include "capture/WriterFinishStatus.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

class VideoFileWriter;

// What a video writer has done so far.
struct VideoWriterStatistics {
  std::int64_t acceptedFrames = 0;  // taken into the queue (each ends up in the file unless writing fails)
  std::int64_t droppedFrames = 0;   // refused: queue full, a timestamp not after the last, or after the stop
  std::int64_t encodedFrames = 0;
  std::int64_t repeatedFrames = 0;      // written again at an interval that got no frame (with a frame interval)
  std::int64_t encodeMicroseconds = 0;  // time spent converting and encoding, on the writer's thread
};

// Writes one H.264 video file (a screen or window slot into MP4, a camera slot into MOV) from
// frames stamped by the media clock. One writer writes one file.
//
// Lifecycle: idle (created; no file, no thread) -> writing (the first frame fixed the picture
// size and the file's start) -> finishing (`finish` called) -> finished. A failed set-up or a
// failed write leads to a dead state: every later frame is dropped.
//
// Threads: `append` is called from one capture thread and never blocks beyond the writer's
// lock. Frames are converted and encoded on the writer's own thread behind a queue of fixed
// depth; a frame offered while the queue is full is dropped and counted (the writer is "not
// ready for more media data"). `finish` is called from the owner's thread. `lock_` serialises
// appends and the start of `finish`, so a frame is either queued before the input is marked
// finished, and then written, or dropped.
//
// Pictures: the first frame fixes the file's size (at least 2 x 2, padded to even sizes). A
// later frame of another size is scaled to that size, keeping its aspect ratio, with black
// bars. The file's timeline starts at the take's start instant (without a take: at the first
// frame's timestamp); the first frame is shown from there, so a stream that starts late holds
// its first picture, frames captured after the take's stop instant are dropped and the last
// picture lasts to that instant. A writer given a frame interval writes a frame at every
// interval: a frame that comes more than an interval after the one before (the capture thread
// held up, a frame dropped) follows the earlier picture written again at each interval between
// them, and the last picture is written again at each interval on to the take's stop. The file
// is written in fragments, one per key frame and at most 0.4 s each, so a file cut short plays
// up to its last fragment and a full disk fails the writer within about a second. A file whose first frame is
// YUV with a colour matrix (a camera's BT.601) keeps that matrix and is tagged with it; any
// other file is converted to and tagged BT.709.
class SampleBufferAssetWriter {
 public:
  // Told once when the file cannot be set up (exists already, cannot be created, encoder
  // refused) or later cannot be written or closed: `streamRecordingOutputRejected`, with the
  // system's reason when one is known ("No space left on device"). Called on the writer's own thread,
  // without the writer's lock held; the handler must not destroy the writer. Owners map it to their own slot's message
  // and hand it to their main thread.
  using FailureHandler = std::function<void(const CaptureRecordingError&)>;

  static constexpr std::size_t kDefaultQueueDepth = 8;

  // Touches no file and starts no thread. `fileType` is `mpeg4` or `quickTimeMovie`.
  SampleBufferAssetWriter(std::filesystem::path outputPath, AssetFileType fileType, FailureHandler onFailure = {},
                          std::size_t queueDepth = kDefaultQueueDepth,
                          std::shared_ptr<const TakeTimeline> take = nullptr,
                          std::optional<std::int64_t> frameIntervalMicroseconds = std::nullopt);
  // Finishes the file when the owner has not, and waits for it.
  ~SampleBufferAssetWriter();
  SampleBufferAssetWriter(const SampleBufferAssetWriter&) = delete;
  SampleBufferAssetWriter& operator=(const SampleBufferAssetWriter&) = delete;

  const std::filesystem::path& outputPath() const { return outputPath_; }

  // Offers a frame; it is queued or dropped. Frames must come in timestamp order: one whose
  // timestamp is not after the last accepted one is dropped.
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
  // The writer's thread: sets the file up, encodes queued frames until finished, closes.
  void run();
  // Marks the writer dead, empties the queue and tells the owner (once), with the system's
  // reason when one is known.
  void fail(const std::string& cause);
  // Shows the last picture on to the take's stop instant, when the take has one.
  void holdLastPicture(VideoFileWriter& file, const VideoFrame& lastPicture, std::int64_t lastTime);
  // With a frame interval: writes `lastPicture` again at each interval after `lastTime` that
  // comes half an interval or more before `until`; returns the time of the last one written.
  std::int64_t fillIntervals(VideoFileWriter& file, const VideoFrame& lastPicture, std::int64_t lastTime,
                             std::int64_t until);

  const std::filesystem::path outputPath_;
  const AssetFileType fileType_;
  const FailureHandler onFailure_;
  const std::shared_ptr<const TakeTimeline> take_;
  const std::optional<std::int64_t> frameInterval_;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  // Guarded by lock_:
  bool isFinishing_ = false;
  BoundedQueue<VideoFrame> queue_;
  std::optional<std::int64_t> firstTimestamp_;
  std::optional<std::int64_t> lastTimestamp_;  // of the file: queued frames carry file times
  RecordingCanvas canvas_;
  ColorMatrix matrix_ = ColorMatrix::bt709;
  VideoWriterStatistics statistics_;
  bool threadStarted_ = false;

  std::promise<WriterFinishStatus> done_;
  const std::shared_future<WriterFinishStatus> result_;
  // Declared last: stops (joins) before the state it uses goes away.
  std::jthread encoder_;
};

}  // namespace vorna
