#include "capture/SampleBufferAssetWriter.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "concurrency/ThreadPriority.hpp"
#include "media/BgraToYuv420Converter.hpp"
#include "media/MediaError.hpp"
#include "media/Scaler.hpp"
#include "media/VideoFileWriter.hpp"

namespace vorna {

SampleBufferAssetWriter::SampleBufferAssetWriter(std::filesystem::path outputPath, AssetFileType fileType,
                                                 FailureHandler onFailure, std::size_t queueDepth,
                                                 std::shared_ptr<const TakeTimeline> take,
                                                 std::optional<std::int64_t> frameIntervalMicroseconds)
    : outputPath_(std::move(outputPath)),
      fileType_(fileType),
      onFailure_(std::move(onFailure)),
      take_(std::move(take)),
      frameInterval_(frameIntervalMicroseconds && *frameIntervalMicroseconds > 0 ? frameIntervalMicroseconds
                                                                                 : std::nullopt),
      queue_(queueDepth),
      result_(done_.get_future().share()) {}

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
        return;
      }
    }
    // The first frame is shown from the file's start, whenever it came.
    const std::int64_t timestamp = firstTimestamp_ ? frame.timestamp() - *firstTimestamp_ : 0;
    if (!firstTimestamp_) {
      canvas_ = recordingCanvas(frame.width(), frame.height());
      matrix_ = frame.colorMatrix().value_or(ColorMatrix::bt709);
      firstTimestamp_ = take_ ? take_->start() : frame.timestamp();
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
  wake_.notify_one();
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
  }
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
  if (frameInterval_) {
    // Every interval that fits whole before the stop.
    fillIntervals(file, lastPicture, lastTime, (*stop - *first) - *frameInterval_ / 2 + 1);
    return;
  }
  // A source whose picture stood still (or whose last frames came late) would otherwise end
  // the file before the take's sound does: the last picture is written once more so that it
  // lasts to the stop, one frame's length before it, as every frame lasts one frame.
  const double frameRate = std::max(1.0, file.encoderSettings().nominalFrameRate);
  const std::int64_t at = (*stop - *first) - std::llround(1e6 / frameRate);
  if (at > lastTime) file.write(lastPicture, at);
}

std::int64_t SampleBufferAssetWriter::fillIntervals(VideoFileWriter& file, const VideoFrame& lastPicture,
                                                    std::int64_t lastTime, std::int64_t until) {
  if (!frameInterval_ || lastPicture.empty()) return lastTime;
  const std::int64_t interval = *frameInterval_;
  std::int64_t written = 0;
  for (std::int64_t at = lastTime + interval; at + interval / 2 < until; at += interval) {
    file.write(lastPicture, at);
    lastTime = at;
    ++written;
  }
  if (written > 0) {
    std::lock_guard guard(lock_);
    statistics_.repeatedFrames += written;
  }
  return lastTime;
}

void SampleBufferAssetWriter::run() {
  // Raised before the encoder opens, so that the encoder's own threads, started from this one,
  // run raised too: an encoder behind fills the queue, and frames are refused.
  nameCurrentThread("video-encode");
  raiseThreadPriority(ThreadPriority::encoding);
  RecordingCanvas canvas;
  ColorMatrix matrix = ColorMatrix::bt709;
  {
    std::lock_guard guard(lock_);
    canvas = canvas_;
    matrix = matrix_;
  }

  std::unique_ptr<VideoFileWriter> file;
  std::unique_ptr<Scaler> scaler;
  // A screen's frames of the file's own size take the direct BGRA converter, several times
  // cheaper than the scaler's general one; any other frame (a camera's, a window resized
  // mid-take) goes through the scaler.
  std::optional<BgraToYuv420Converter> direct;
  try {
    const VideoEncoderSettings settings = recordingVideoSettings(canvas, matrix);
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

  // The last picture written, kept to be shown on to the take's stop.
  VideoFrame lastPicture;
  std::int64_t lastTime = 0;
  // The direct converter's output, used again once the encoder has let go of it.
  VideoFrame converted;
  try {
    while (true) {
      VideoFrame frame;
      {
        std::unique_lock guard(lock_);
        wake_.wait(guard, [this] { return !queue_.empty() || isFinishing_; });
        std::optional<VideoFrame> next = queue_.pop();
        if (!next) break;  // finishing, and every accepted frame is written
        frame = std::move(*next);
      }
      const auto began = std::chrono::steady_clock::now();
      // Intervals that got no frame show the picture before them.
      lastTime = fillIntervals(*file, lastPicture, lastTime, frame.timestamp());
      // The encoder has copied the previous picture: let the scaler convert into it again
      // instead of taking a new one for every frame.
      lastPicture = VideoFrame();
      if (direct && frame.format() == PixelFormat::bgra && frame.width() == canvas.width &&
          frame.height() == canvas.height) {
        if (converted.empty() || converted.isShared()) {
          converted = VideoFrame(PixelFormat::yuv420p, canvas.width, canvas.height);
        }
        direct->convert(frame, converted);
        lastPicture = converted;
      } else {
        lastPicture = scaler->convert(frame);
      }
      lastTime = frame.timestamp();
      file->write(lastPicture, lastTime);
      const auto spent =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
      std::lock_guard guard(lock_);
      ++statistics_.encodedFrames;
      statistics_.encodeMicroseconds += spent.count();
    }
    holdLastPicture(*file, lastPicture, lastTime);
    file->finish();
  } catch (const std::exception& failure) {
    // The partial file stays where it is: it may hold frames worth salvaging.
    fail(mediaCauseOf(failure));
    return;
  }
  done_.set_value(WriterFinishStatus::complete);
}

}  // namespace vorna
