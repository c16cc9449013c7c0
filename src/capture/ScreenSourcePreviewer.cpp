/*
 * Shows a live picture of one display or window by running a screen stream and passing its frames
 * to a callback. The constructor checks access and resolves the source, and `start` opens the
 * stream with that result. Frames are cropped and scaled on the stream's thread and reach the main
 * thread through the mailbox, while stops and waiting notices go through `queue_`. `isStopped_`
 * gates the frame, failure and notice callbacks, and nothing sets it back to false, so one
 * previewer serves one run.
 */
#include "capture/ScreenSourcePreviewer.hpp"

#include <QTimer>
#include <cmath>

#include "capture/CapturePreviewError.hpp"
#include "capture/ContentRectCrop.hpp"

namespace vorna {

namespace {

// Keeps two failures apart: unreadable content throws, while a source that is not in the content
// gives nothing. The constructor turns the second into its own error; the window monitor skips its
// cycle on either.
std::optional<ScreenStreamSetup> setupFor(const SourceDefinition& source, ShareableContentProvider& provider) {
  const auto content = provider.currentContent();
  if (!content) throw ScreenCaptureStreamError("The display server cannot be reached.");
  return makeScreenStreamSetup(source, *content, ScreenSourcePreviewer::kFrameIntervalMicroseconds,
                               ScreenSourcePreviewer::kQueueDepth);
}

}  // namespace

ScreenSourcePreviewer::ScreenSourcePreviewer(const SourceDefinition& source, ScreenPreviewServices services,
                                             PreviewFrameHandler onFrame, PreviewFailureHandler onFailure,
                                             PreviewNoticeHandler onNotice)
    : signature_(makeSourceSignature(source)),
      source_(source),
      sourceID_(source.id),
      services_(services),
      onFrame_(std::move(onFrame)),
      onFailure_(std::move(onFailure)),
      onNotice_(std::move(onNotice)),
      mailbox_([this](QImage image) {
        if (!isStopped_ && onFrame_) onFrame_(sourceID_, image);
      }) {
  services_.permissions.requireScreenRecordingAccess();
  auto setup = setupFor(source_, services_.content);
  if (!setup) throw CapturePreviewError::sourceUnavailable(source_);
  setup_ = *setup;
  currentContentSize_ = setup_.contentSize;
}

ScreenSourcePreviewer::~ScreenSourcePreviewer() {
  isStopped_ = true;
  windowFrameMonitor_.reset();
  if (stream_) stream_->stop();
}

void ScreenSourcePreviewer::start(StartCompletion completion) {
  std::optional<std::string> failure;
  try {
    ScreenStreamHandlers handlers;
    handlers.onFrame = [this](ScreenFrame frame) { handleFrame(std::move(frame)); };
    handlers.onStopped = [this](const std::string& message) {
      queue_.post([this, message] { handleStreamStopped(message); });
    };
    handlers.onWaiting = [this](const std::string& message) {
      queue_.post([this, message] {
        if (!isStopped_ && onNotice_) onNotice_(sourceID_, message);
      });
    };
    stream_ = services_.streams.start(setup_.filter, setup_.configuration, std::move(handlers));
    if (source_.kind == SourceKind::windowCapture) {
      windowFrameMonitor_ = std::make_unique<QTimer>();
      windowFrameMonitor_->setInterval(kWindowMonitorIntervalMilliseconds);
      QObject::connect(windowFrameMonitor_.get(), &QTimer::timeout, [this] { refreshWindowSize(); });
      windowFrameMonitor_->start();
    }
  } catch (const std::exception& error) {
    // A failed start is told through `completion` alone, not `onFailure_`; the flag also silences
    // a stop or notice the stream had already posted.
    stream_.reset();
    windowFrameMonitor_.reset();
    isStopped_ = true;
    failure = error.what();
  }
  // Posted on success and failure alike, so the caller's completion does not run inside `start`.
  queue_.post([completion = std::move(completion), failure] {
    if (completion) completion(failure);
  });
}

void ScreenSourcePreviewer::stop(std::function<void()> completion) {
  isStopped_ = true;
  windowFrameMonitor_.reset();
  // The stopped stream is kept, so `droppedFrameCount` can still ask it for its count.
  if (stream_) stream_->stop();
  queue_.post([completion = std::move(completion)] {
    if (completion) completion();
  });
}

std::int64_t ScreenSourcePreviewer::droppedFrameCount() const { return stream_ ? stream_->droppedFrameCount() : 0; }

void ScreenSourcePreviewer::handleFrame(ScreenFrame frame) {
  if (frame.image.empty()) return;
  const auto crop = contentCropRect(frame.info, frame.image.width(), frame.image.height());
  // Takes the frame as captured, before `picture` scales it down to the drawn size.
  if (services_.encoderPresets) services_.encoderPresets->offer(frame.image, crop);
  const std::optional<LivePictureSize> drawn =
      services_.livePictureSizes ? services_.livePictureSizes->drawnSize(sourceID_) : std::nullopt;
  try {
    mailbox_.put(pictures_.picture(frame.image, crop, drawn));
  } catch (const std::exception&) {
    // No picture for this frame; the next one may have one.
  }
}

void ScreenSourcePreviewer::handleStreamStopped(const std::string& message) {
  // A stop posted before `stop` ran can arrive after it and is ignored; setting the flag before
  // the callback also keeps the failure to one report.
  if (isStopped_) return;
  isStopped_ = true;
  windowFrameMonitor_.reset();
  if (onFailure_) onFailure_(sourceID_, message);
}

void ScreenSourcePreviewer::refreshWindowSize() {
  if (isStopped_ || !stream_) return;
  ++windowMonitorCycles_;
  std::optional<ScreenStreamSetup> setup;
  try {
    setup = setupFor(source_, services_.content);
  } catch (const std::exception&) {
    return;  // skip this cycle
  }
  if (!setup) return;
  // Measured against the last size applied, not the last one seen, so small steps add up: from 800
  // wide, 801.5 and 802 change nothing, and 802.5 updates the stream.
  if (std::abs(setup->contentSize.width - currentContentSize_.width) <= kResizeThresholdPoints &&
      std::abs(setup->contentSize.height - currentContentSize_.height) <= kResizeThresholdPoints) {
    return;
  }
  stream_->update(setup->filter, setup->configuration);
  setup_ = *setup;
  currentContentSize_ = setup->contentSize;
}

}  // namespace vorna
