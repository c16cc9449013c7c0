#include "capture/ScreenSourceAssetRecorder.hpp"

#include <cstring>

#include "capture/CaptureRecordingError.hpp"
#include "capture/ContentRectCrop.hpp"
#include "capture/FrameImage.hpp"
#include "concurrency/Promises.hpp"

namespace vorna {

namespace {

constexpr const char* kScreenStoppedMessage = "Screen capture stopped unexpectedly.";

// The part `area` of a BGRA frame, as a frame of its own.
VideoFrame croppedCopy(const VideoFrame& frame, const PixelRect& area) {
  VideoFrame copy(PixelFormat::bgra, area.width, area.height, frame.timestamp());
  for (int y = 0; y < area.height; ++y) {
    const std::uint8_t* from = frame.plane(0) + static_cast<std::ptrdiff_t>(area.y + y) * frame.stride(0) + area.x * 4;
    std::memcpy(copy.plane(0) + static_cast<std::ptrdiff_t>(y) * copy.stride(0), from,
                static_cast<std::size_t>(area.width) * 4);
  }
  return copy;
}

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
  // The writer reports on its own thread; the report goes to the main thread while the
  // recorder exists (the queue drops what is still posted when it goes).
  assetWriter_ = std::make_shared<SampleBufferAssetWriter>(
      std::move(outputURL), AssetFileType::mpeg4,
      [this](const CaptureRecordingError& error) {
        reports_.post([this, message = error.errorDescription()] {
          if (onInterruption_) onInterruption_(sourceID_, message);
        });
      },
      SampleBufferAssetWriter::kDefaultQueueDepth, std::move(take));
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

void ScreenSourceAssetRecorder::handleFrame(ScreenFrame frame) {
  if (frame.image.empty()) return;
  const auto crop = contentCropRect(frame.info, frame.image.width(), frame.image.height());
  VideoFrame picture = crop ? croppedCopy(frame.image, *crop) : std::move(frame.image);
  assetWriter_->append(picture);
  liveFrames_.put(frameImage(picture));
}

}  // namespace vorna
