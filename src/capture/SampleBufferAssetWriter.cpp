#include "capture/SampleBufferAssetWriter.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "capture/FinishBacklog.hpp"
#include "capture/PacedIntervals.hpp"
#include "capture/RecordingPresetChoice.hpp"
#include "concurrency/ThreadPriority.hpp"
#include "media/BgraToYuv420Converter.hpp"
#include "media/MediaClock.hpp"
#include "media/MediaError.hpp"
#include "media/Scaler.hpp"
#include "media/VideoFileWriter.hpp"

namespace vorna {
namespace {

// A frame of no size at all: the source's picture stood still at its time.
bool isStillMark(const VideoFrame& frame) { return frame.width() == 0 && frame.height() == 0; }

}  // namespace

SampleBufferAssetWriter::SampleBufferAssetWriter(std::filesystem::path outputPath, AssetFileType fileType,
                                                 FailureHandler onFailure, std::size_t queueDepth,
                                                 std::shared_ptr<const TakeTimeline> take,
                                                 std::optional<std::int64_t> frameIntervalMicroseconds, Clock clock)
    : outputPath_(std::move(outputPath)),
      fileType_(fileType),
      onFailure_(std::move(onFailure)),
      take_(std::move(take)),
      frameInterval_(frameIntervalMicroseconds && *frameIntervalMicroseconds > 0 ? frameIntervalMicroseconds
                                                                                 : std::nullopt),
      clock_(clock ? std::move(clock) : Clock(&MediaClock::nowMicroseconds)),
      queue_(queueDepth),
      result_(done_.get_future().share()) {}

void SampleBufferAssetWriter::useMeasuredPresets(std::shared_ptr<RecordingPresetCalibration> presets) {
  std::lock_guard guard(lock_);
  presets_ = std::move(presets);
}

SampleBufferAssetWriter::~SampleBufferAssetWriter() {
  finish().wait();
  // encoder_ joins as it is destroyed.
}

void SampleBufferAssetWriter::append(VideoFrame frame) {
  {
    std::lock_guard guard(lock_);
    if (isFinishing_) return;
    if (take_) {
      if (const auto stop = take_->stop(); stop && frame.timestamp() > *stop) {
        ++statistics_.droppedFrames;
        ++statistics_.droppedAfterStop;
        return;
      }
    }
    // A picture that stood still says nothing before the first picture, nor without intervals.
    const bool stillMark = isStillMark(frame);
    if (stillMark && (!firstTimestamp_ || !frameInterval_)) return;
    // The first frame is shown from the file's start, whenever it came.
    const std::int64_t timestamp = firstTimestamp_ ? frame.timestamp() - *firstTimestamp_ : 0;
    if (!firstTimestamp_) {
      canvas_ = recordingCanvas(frame.width(), frame.height());
      matrix_ = frame.colorMatrix().value_or(ColorMatrix::bt709);
      firstTimestamp_ = take_ ? take_->start() : frame.timestamp();
      firstPictureTime_ = frame.timestamp() - *firstTimestamp_;
    } else if (timestamp <= *lastTimestamp_) {
      ++statistics_.droppedFrames;
      return;
    }
    frame.setTimestamp(timestamp);
    if (!queue_.tryPush(std::move(frame))) {
      ++statistics_.droppedFrames;
      return;
    }
    lastTimestamp_ = timestamp;
    ++statistics_.acceptedFrames;
    if (!threadStarted_) {
      threadStarted_ = true;
      encoder_ = std::jthread([this] { run(); });
    }
  }
  wake_.notify_one();
}

std::shared_future<WriterFinishStatus> SampleBufferAssetWriter::finish() {
  {
    std::lock_guard guard(lock_);
    if (isFinishing_) return result_;
    isFinishing_ = true;
    if (!threadStarted_) {
      // Nothing ever arrived: there is no file to close.
      done_.set_value(WriterFinishStatus::noFile);
      return result_;
    }
  }
  wake_.notify_all();
  readyToEncode_.notify_all();
  return result_;
}

std::optional<std::int64_t> SampleBufferAssetWriter::startTimestamp() const {
  std::lock_guard guard(lock_);
  return firstTimestamp_;
}

VideoWriterStatistics SampleBufferAssetWriter::statistics() const {
  std::lock_guard guard(lock_);
  return statistics_;
}

void SampleBufferAssetWriter::fail(const std::string& cause) {
  {
    std::lock_guard guard(lock_);
    isFinishing_ = true;
    queue_.clear();
    converted_.clear();
    stopConverting_ = true;
  }
  wake_.notify_all();
  if (onFailure_) onFailure_(CaptureRecordingError::streamRecordingOutputRejected(cause));
  done_.set_value(WriterFinishStatus::failed);
}

void SampleBufferAssetWriter::holdLastPicture(VideoFileWriter& file, const VideoFrame& lastPicture,
                                              std::int64_t lastTime) {
  if (!take_ || lastPicture.empty()) return;
  const std::optional<std::int64_t> stop = take_->stop();
  std::optional<std::int64_t> first;
  {
    std::lock_guard guard(lock_);
    first = firstTimestamp_;
  }
  if (!stop || !first) return;
  // A source whose picture stood still (or whose last frames came late) would otherwise end
  // the file before the take's sound does: the last picture is written once more so that it
  // lasts to the stop, one frame's length before it, as every frame lasts one frame.
  const double frameRate = std::max(1.0, file.encoderSettings().nominalFrameRate);
  const std::int64_t at = (*stop - *first) - std::llround(1e6 / frameRate);
  if (at > lastTime) file.write(lastPicture, at);
}

bool SampleBufferAssetWriter::keptAtFinish() const {
  if (!take_ || encodeCost_ <= 0) return true;
  const std::optional<std::int64_t> stop = take_->stop();
  if (!stop) return true;
  // The pictures converted already come first, and the one the encoder is at (half done, on
  // the average). A picture is converted while the one before it is encoded: it costs its encode.
  const std::int64_t left = *stop + kFinishBudgetMicroseconds - clock_() - encodeCost_ / 2;
  const auto ahead = static_cast<std::int64_t>(converted_.size());
  return keepAtFinish(static_cast<std::int64_t>(queue_.size()) + 1, left / encodeCost_ - ahead, leftOutInARow_);
}

void SampleBufferAssetWriter::convertQueued(const Convert& convert) {
  nameCurrentThread("video-convert");
  raiseThreadPriority(ThreadPriority::encoding);
  std::unique_lock guard(lock_);
  while (true) {
    wake_.wait(guard, [this] {
      return stopConverting_ || (isFinishing_ && queue_.empty()) ||
             (!queue_.empty() && converted_.size() < kConvertedAhead);
    });
    if (stopConverting_ || queue_.empty()) break;
    VideoFrame frame = std::move(*queue_.pop());
    const bool stillMark = isStillMark(frame);
    if (!stillMark && (leaveOut_ || !keptAtFinish())) {
      ++statistics_.droppedFrames;
      ++statistics_.droppedAtFinish;
      ++leftOutInARow_;
      continue;
    }
    if (!stillMark) leftOutInARow_ = 0;
    converting_ = true;
    guard.unlock();
    std::optional<VideoFrame> picture;
    std::exception_ptr failure;
    try {
      picture = stillMark ? std::move(frame) : convert(frame);
    } catch (...) {
      failure = std::current_exception();
    }
    frame = VideoFrame();  // the capture buffer goes back before the encoder runs
    guard.lock();
    converting_ = false;
    if (failure) {
      // Told as the encoder would tell a failed write: the converter stops, and so does the file.
      stopConverting_ = true;
      conversionFailure_ = failure;
      break;
    }
    converted_.push_back(std::move(*picture));
    readyToEncode_.notify_one();
  }
  convertedAll_ = true;
  readyToEncode_.notify_all();
}

std::optional<VideoFrame> SampleBufferAssetWriter::nextConverted(std::unique_lock<std::mutex>& guard) {
  readyToEncode_.wait(guard, [this] { return !converted_.empty() || convertedAll_; });
  if (conversionFailure_) std::rethrow_exception(conversionFailure_);
  if (converted_.empty()) return std::nullopt;
  VideoFrame frame = std::move(converted_.front());
  converted_.pop_front();
  wake_.notify_one();
  return frame;
}

void SampleBufferAssetWriter::runOnIntervals(VideoFileWriter& file) {
  std::int64_t first = 0;
  std::int64_t firstPictureTime = 0;
  {
    std::lock_guard guard(lock_);
    first = *firstTimestamp_;  // set before this thread started
    firstPictureTime = firstPictureTime_;
  }
  PacedIntervals paced(*frameInterval_, firstPictureTime);
  const auto stopInFile = [&]() -> std::optional<std::int64_t> {
    const std::optional<std::int64_t> stop = take_ ? take_->stop() : std::nullopt;
    return stop ? std::optional<std::int64_t>(*stop - first) : std::nullopt;
  };
  const auto now = [&] { return PacedIntervals::Now{clock_() - first, stopInFile()}; };
  VideoFrame lastPicture;
  // Writes the last picture again at the intervals `repeats` names.
  const auto writeRepeats = [&](const PacedIntervals::Repeats& repeats) {
    for (std::int64_t slot = repeats.repeatFrom; slot < repeats.to; ++slot) file.write(lastPicture, paced.timeOf(slot));
  };
  while (true) {
    std::optional<VideoFrame> taken;
    bool behind = false;
    std::optional<std::int64_t> overdueUpTo;  // the last interval whose picture is overdue
    {
      std::unique_lock guard(lock_);
      while (true) {
        if (!converted_.empty() || convertedAll_) {
          taken = nextConverted(guard);
          behind = framesWaiting();
          break;  // a picture, or none when every accepted frame is accounted for
        }
        if (!paced.hasPicture() || framesWaiting()) {
          // A picture is on its way: no interval is overdue before it is seen.
          readyToEncode_.wait_for(guard, std::chrono::milliseconds(10));
          continue;
        }
        const std::int64_t at = clock_() - first;
        overdueUpTo = paced.overdue(at, stopInFile());
        if (overdueUpTo) break;
        // Woken by a frame or the finish, or soon to read a clock that is not the steady one again.
        readyToEncode_.wait_for(guard, std::chrono::microseconds(paced.waitAfter(at)));
      }
    }
    if (overdueUpTo) {
      writeRepeats(paced.closeOverdue(*overdueUpTo, now()));
      publish(paced.counts());
      continue;
    }
    if (!taken) break;  // finishing, and every accepted frame is accounted for

    const PacedIntervals::Decision decision = paced.take(taken->timestamp(), isStillMark(*taken), behind, now());
    writeRepeats(decision.repeats);
    switch (decision.verdict) {
      case PacedIntervals::Verdict::write:
        break;
      case PacedIntervals::Verdict::unchanged:
      case PacedIntervals::Verdict::ignored:
        publish(paced.counts());
        continue;
      case PacedIntervals::Verdict::refused:
      case PacedIntervals::Verdict::refusedAfterStop: {
        std::lock_guard guard(lock_);
        ++statistics_.droppedFrames;
        if (decision.verdict == PacedIntervals::Verdict::refusedAfterStop) ++statistics_.droppedAfterStop;
        continue;
      }
      case PacedIntervals::Verdict::leftOutAtFinish: {
        // The converter leaves the rest out too.
        std::lock_guard guard(lock_);
        leaveOut_ = true;
        ++statistics_.droppedFrames;
        ++statistics_.droppedAtFinish;
        continue;
      }
    }
    const auto began = std::chrono::steady_clock::now();
    lastPicture = std::move(*taken);
    taken.reset();
    file.write(lastPicture, paced.timeOf(decision.slot));
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    paced.encoded(spent.count());
    std::lock_guard guard(lock_);
    // Encodes of one size vary a lot from picture to picture: the average of the last few.
    encodeCost_ = encodeCost_ == 0 ? spent.count() : (3 * encodeCost_ + spent.count()) / 4;
    ++statistics_.encodedFrames;
    statistics_.encodeMicroseconds += spent.count();
    publishUnderLock(paced.counts());
  }
  writeRepeats(paced.finish(now()));
  publish(paced.counts());
}

void SampleBufferAssetWriter::publish(const PacedIntervalCounts& counts) {
  std::lock_guard guard(lock_);
  publishUnderLock(counts);
}

void SampleBufferAssetWriter::publishUnderLock(const PacedIntervalCounts& counts) {
  statistics_.intervals = counts.intervals;
  statistics_.repeatedFrames = counts.repeatedFrames;
  statistics_.mergedIntervals = counts.mergedIntervals;
  statistics_.unchangedIntervals = counts.unchangedIntervals;
}

void SampleBufferAssetWriter::run() {
  // Raised before the encoder opens, so that the encoder's own threads, started from this one,
  // run raised too: an encoder behind fills the queue, and frames are refused.
  nameCurrentThread("video-encode");
  raiseThreadPriority(ThreadPriority::encoding);
  RecordingCanvas canvas;
  ColorMatrix matrix = ColorMatrix::bt709;
  std::shared_ptr<RecordingPresetCalibration> presets;
  {
    std::lock_guard guard(lock_);
    canvas = canvas_;
    matrix = matrix_;
    presets = presets_;
  }

  std::unique_ptr<VideoFileWriter> file;
  std::unique_ptr<Scaler> scaler;
  // A screen's frames of the file's own size take the direct BGRA converter, several times
  // cheaper than the scaler's general one; any other frame (a camera's, a window resized
  // mid-take) goes through the scaler.
  std::optional<BgraToYuv420Converter> direct;
  try {
    VideoEncoderSettings settings = recordingVideoSettings(canvas, matrix);
    std::string coding = settings.preset;  // the size's own coding is named after its preset
    if (presets) {
      if (std::optional<std::string> measured = presets->presetFor(canvas)) {
        if (useRecordingCoding(settings, *measured)) coding = std::move(*measured);
      }
    }
    {
      std::lock_guard guard(lock_);
      statistics_.encoderPreset = std::move(coding);
    }
    file = std::make_unique<VideoFileWriter>(
        MuxerSettings{
            .path = outputPath_, .container = containerName(fileType_), .replaceExisting = false, .fragmented = true},
        settings);
    scaler = std::make_unique<Scaler>(ScalerSettings{
        .format = settings.pixelFormat,
        .width = canvas.width,
        .height = canvas.height,
        .contentArea = PixelRect{0, 0, canvas.contentWidth, canvas.contentHeight},
        .fit = ScaleFit::aspectFit,
        .matrix = matrix,
    });
    if (BgraToYuv420Converter::supports(PixelFormat::bgra, settings.pixelFormat, canvas.width, canvas.height)) {
      direct.emplace(matrix);
    }
  } catch (const std::exception& failure) {
    fail(mediaCauseOf(failure));
    return;
  }

  // The converter's pictures, each used again once the encoder and the queue ahead of it have
  // let go of it (a new 4K picture costs its page faults).
  std::vector<VideoFrame> pictures;
  const Convert convert = [&](const VideoFrame& frame) {
    const auto began = std::chrono::steady_clock::now();
    auto free = std::find_if(pictures.begin(), pictures.end(), [](const VideoFrame& p) { return !p.isShared(); });
    if (free == pictures.end()) {
      pictures.emplace_back(scaler->settings().format, canvas.width, canvas.height);
      free = std::prev(pictures.end());
    }
    if (direct && frame.format() == PixelFormat::bgra && frame.width() == canvas.width &&
        frame.height() == canvas.height) {
      direct->convert(frame, *free);
    } else {
      scaler->convert(frame, *free);
    }
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    std::lock_guard guard(lock_);
    statistics_.encodeMicroseconds += spent.count();
    return *free;
  };
  // Stopped and joined before the converters it uses go away, however the encoder ends.
  std::jthread converter([this, &convert] { convertQueued(convert); });
  const auto stopConverter = [&] {
    {
      std::lock_guard guard(lock_);
      stopConverting_ = true;
    }
    wake_.notify_all();
    // Also on the way out after a failed close, when it has been joined already.
    if (converter.joinable()) converter.join();
  };
  try {
    if (frameInterval_) {
      runOnIntervals(*file);
    } else {
      // The last picture written, kept to be shown on to the take's stop.
      VideoFrame lastPicture;
      std::int64_t lastTime = 0;
      while (true) {
        std::optional<VideoFrame> next;
        {
          std::unique_lock guard(lock_);
          next = nextConverted(guard);
        }
        if (!next) break;  // finishing, and every accepted frame is written
        const auto began = std::chrono::steady_clock::now();
        lastPicture = std::move(*next);
        lastTime = lastPicture.timestamp();
        file->write(lastPicture, lastTime);
        const auto spent =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        std::lock_guard guard(lock_);
        ++statistics_.encodedFrames;
        statistics_.encodeMicroseconds += spent.count();
      }
      holdLastPicture(*file, lastPicture, lastTime);
    }
    stopConverter();
    file->finish();
  } catch (const std::exception& failure) {
    stopConverter();
    // The partial file stays where it is: it may hold frames worth salvaging.
    fail(mediaCauseOf(failure));
    return;
  }
  done_.set_value(WriterFinishStatus::complete);
}

}  // namespace vorna
