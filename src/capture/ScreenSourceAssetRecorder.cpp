#include "capture/ScreenSourceAssetRecorder.hpp"

#include "capture/CaptureRecordingError.hpp"
#include "capture/ContentRectCrop.hpp"
#include "concurrency/Promises.hpp"

namespace vorna {

namespace {

constexpr const char* kScreenStoppedMessage = "Screen capture stopped unexpectedly.";

}  // namespace

ScreenSourceAssetRecorder::ScreenSourceAssetRecorder(const SourceDefinition& source, std::filesystem::path outputURL,
                                                     ScreenRecorderServices services, RecordingFrameCallback onFrame,
                                                     RecordingInterruptionCallback onInterruption,
                                                     std::shared_ptr<const TakeTimeline> take)
    : sourceID_(source.id),
      services_(services),
      onFrame_(std::move(onFrame)),
      onInterruption_(std::move(onInterruption)),
      liveFrames_([this](QImage image) {
        if (!isFinished_ && onFrame_) onFrame_(sourceID_, image);
      }),
      finishQueue_(std::make_unique<SerialTaskQueue>()) {
  if (source.kind != SourceKind::displayCapture && source.kind != SourceKind::windowCapture) {
    throw CaptureRecordingError::missingSourceKind(source.id);
  }
  services_.permissions.requireScreenRecordingAccess();
  const std::optional<ShareableContent> content = services_.content.currentContent();
  if (!content) throw ScreenCaptureStreamError("The display server cannot be reached.");
  const auto setup = makeScreenStreamSetup(source, *content, kFrameIntervalMicroseconds, kQueueDepth);
  if (!setup) throw CaptureRecordingError::sourceUnavailable(source);
  setup_ = *setup;
  // The stream's frames fall on the take's intervals, so the file's frames are one interval
  // apart from its start.
  if (take) setup_.configuration.frameTimeOrigin = take->start();
  // The writer reports on its own thread; the report goes to the main thread while the
  // recorder exists (the queue drops what is still posted when it goes).
  assetWriter_ = std::make_shared<SampleBufferAssetWriter>(
      std::move(outputURL), AssetFileType::mpeg4,
      [this](const CaptureRecordingError& error) {
        reports_.post([this, message = error.errorDescription()] {
          if (onInterruption_) onInterruption_(sourceID_, message);
        });
      },
      SampleBufferAssetWriter::kDefaultQueueDepth, std::move(take), kFrameIntervalMicroseconds);
  assetWriter_->useMeasuredPresets(services_.encoderPresets);
}

ScreenSourceAssetRecorder::~ScreenSourceAssetRecorder() {
  isFinished_ = true;
  if (stream_) stream_->stop();
  finishQueue_.reset();  // a file still being closed is waited for
}

QFuture<void> ScreenSourceAssetRecorder::start() {
  try {
    ScreenStreamHandlers handlers;
    handlers.onFrame = [this](ScreenFrame frame) { handleFrame(std::move(frame)); };
    handlers.onStopped = [this](const std::string& message) {
      reports_.post([this, message = message.empty() ? std::string(kScreenStoppedMessage) : message] {
        if (onInterruption_) onInterruption_(sourceID_, message);
      });
    };
    stream_ = services_.streams.start(setup_.filter, setup_.configuration, std::move(handlers));
  } catch (...) {
    return finishedFuture(std::current_exception());
  }
  return finishedFuture();
}

QFuture<void> ScreenSourceAssetRecorder::finish() {
  isFinished_ = true;
  if (stream_) {
    stream_->stop();  // joins the stream's thread: no frame comes after this
    droppedBeforeStop_ = stream_->droppedFrameCount();
    lateBeforeStop_ = stream_->lateTickCount();
  }
  const std::shared_ptr<SampleBufferAssetWriter> writer = assetWriter_;
  return finishQueue_->run([writer] {
    try {
      writer->finish().wait();
    } catch (const std::exception&) {
      // Never fails: the file is as complete as the writer could make it.
    }
  });
}

std::int64_t ScreenSourceAssetRecorder::capturedFramesDropped() const {
  return stream_ ? stream_->droppedFrameCount() : droppedBeforeStop_;
}

std::optional<RecordedFrameCounts> ScreenSourceAssetRecorder::frameCounts() const {
  const VideoWriterStatistics written = assetWriter_->statistics();
  RecordedFrameCounts counts;
  counts.intervalsDue = written.intervals;
  counts.newPictures = written.encodedFrames;
  counts.repeats = written.repeatedFrames;
  counts.merged = written.mergedIntervals;
  counts.unchanged = written.unchangedIntervals;
  counts.capturesSkipped = capturedFramesDropped();
  counts.refused = written.droppedFrames - written.droppedAfterStop;
  counts.late = stream_ ? stream_->lateTickCount() : lateBeforeStop_;
  return counts;
}

void ScreenSourceAssetRecorder::handleFrame(ScreenFrame frame) {
  if (frame.image.empty()) return;
  // A picture the source repeats is nothing new to write: the writer is told the picture stood
  // still, and the live picture goes on showing it. The first frame the take gets is written
  // whole even when the stream repeats it (a stream can have had its picture before the take's
  // writer was there, and over a still screen a desktop sends no other).
  if (frame.info.repeated && lastLivePicture_) {
    VideoFrame stillAt;
    stillAt.setTimestamp(frame.image.timestamp());
    assetWriter_->append(std::move(stillAt));
    if (!lastLivePicture_->isNull()) liveFrames_.put(*lastLivePicture_);
    return;
  }
  const auto crop = contentCropRect(frame.info, frame.image.width(), frame.image.height());
  // Content that fills the frame (a display, a window at its captured size) goes on in the
  // stream's own buffer: the writer and the live picture only read it.
  const bool wholeFrame = crop && *crop == PixelRect{0, 0, frame.image.width(), frame.image.height()};
  VideoFrame picture = crop && !wholeFrame ? croppedFrame(frame.image, *crop) : std::move(frame.image);
  assetWriter_->append(picture);
  const std::optional<LivePictureSize> drawn =
      services_.livePictureSizes ? services_.livePictureSizes->drawnSize(sourceID_) : std::nullopt;
  try {
    lastLivePicture_ = livePictures_.picture(picture, std::nullopt, drawn);
    liveFrames_.put(*lastLivePicture_);
  } catch (const std::exception&) {
    // No live picture for this frame; the file has it.
    lastLivePicture_ = QImage();
  }
}

}  // namespace vorna
