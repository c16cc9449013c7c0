#include "capture/SharedCameraCaptureSession.hpp"

#include <QCoreApplication>
#include <QTimer>
#include <utility>
#include <vector>

#include "capture/CaptureRecordingError.hpp"
#include "capture/CaptureRuntimeErrorMessage.hpp"
#include "capture/FrameImage.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "concurrency/Promises.hpp"
#include "concurrency/ThreadScheduling.hpp"
#include "media/MediaClock.hpp"

namespace vorna {

namespace {

// Preview images waiting for the main thread at most; later frames make none until one is taken.
constexpr int kMaxPendingPreviewImages = 2;
constexpr int kStallCheckIntervalMs = 250;
// A stall check this late says nothing about the stream.
constexpr std::int64_t kStarvedCheckGapUs = 1'000'000;

}  // namespace

SharedCameraCaptureSession::SharedCameraCaptureSession(std::string deviceID, std::unique_ptr<CameraStream> stream,
                                                       std::shared_ptr<const LivePictureSizes> livePictureSizes)
    : deviceID_(std::move(deviceID)),
      livePictureSizes_(std::move(livePictureSizes)),
      stallTimer_(new QTimer()),
      stream_(std::move(stream)),
      queue_(std::make_unique<SerialTaskQueue>()) {
  stallTimer_->setInterval(kStallCheckIntervalMs);
  QObject::connect(stallTimer_, &QTimer::timeout, stallTimer_, [this] { checkForStall(); });
  stallTimer_->start();
}

SharedCameraCaptureSession::~SharedCameraCaptureSession() {
  queue_->run([this] { closeStream(); });
  queue_.reset();  // runs what is left (closing, files being waited for), then joins
  std::map<SourceID, std::shared_ptr<SampleBufferAssetWriter>> writers;
  {
    std::lock_guard guard(writerLock_);
    writers.swap(activeWriters_);
  }
  for (auto& [slot, writer] : writers) writer->finish().wait();
  writers.clear();
  // The session may be going from within the timer's own timeout: let the event loop delete it.
  stallTimer_->stop();
  if (QCoreApplication::instance() != nullptr) {
    stallTimer_->deleteLater();
  } else {
    delete stallTimer_;
  }
}

SharedCameraCaptureSessionLease SharedCameraCaptureSession::acquireLease(SharedCameraSessionRegistry& registry,
                                                                         const SourceDefinition& source,
                                                                         FrameCallback onFrame, bool forPreview,
                                                                         InterruptionCallback onInterruption) {
  if (!source.deviceID) throw CaptureRecordingError::sourceUnavailable(source);
  const std::string& deviceID = *source.deviceID;
  std::shared_ptr<SharedCameraCaptureSession> session = registry.session(deviceID);
  if (!session) {
    std::unique_ptr<CameraStream> stream = registry.backend().makeStream(deviceID);
    if (!stream) throw CaptureRecordingError::sourceUnavailable(source);
    session.reset(new SharedCameraCaptureSession(deviceID, std::move(stream), registry.livePictureSizes()));
    registry.store(deviceID, session);
  }

  std::optional<Uuid> clientID;
  if (forPreview || !session->hasClient(source.id)) {
    clientID = Uuid::random();
    session->clients_[*clientID] = PreviewClient{source.id, std::move(onFrame)};
    session->publishClients();
    session->onEmpty_ = registry.unregisterAction(deviceID, session.get());
  }
  if (onInterruption) {
    session->interruptionHandlers_[source.id] = std::move(onInterruption);
    // A stall is reported once: one that began before this recording (the camera fell silent
    // while only previews used it) is told to it as well, not left for it to find in its file.
    if (session->stallReported_) {
      session->mainThread_.post([weak = std::weak_ptr(session), slot = source.id] {
        const std::shared_ptr<SharedCameraCaptureSession> held = weak.lock();
        if (held && held->stallReported_) held->notifySlot(slot, kCameraInterruptedMessage);
      });
    }
  }
  return SharedCameraCaptureSessionLease(session, clientID, source.id);
}

// Main-thread plumbing -----------------------------------------------------------------------

void SharedCameraCaptureSession::runQueued(std::function<void()> work, Done done) {
  queue_->run([this, work = std::move(work), done = std::move(done)] {
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // The session drains this queue before its main-thread queue goes, so it is alive here.
    mainThread_.post([this, done, failure] {
      const auto keep = shared_from_this();  // `done` may let go of the last lease
      done(failure);
    });
  });
}

QFuture<void> SharedCameraCaptureSession::promised(const std::function<void(Done)>& operation) {
  auto promise = startedPromise<void>();
  QFuture<void> future = promise->future();
  operation([promise](std::exception_ptr failure) {
    if (failure) promise->setException(failure);
    promise->finish();
  });
  return future;
}

QFuture<void> SharedCameraCaptureSession::start() {
  return promised([this](Done done) { start(std::move(done)); });
}

QFuture<void> SharedCameraCaptureSession::stopIfUnused() {
  return promised([this](Done done) { stopIfUnused(std::move(done)); });
}

QFuture<void> SharedCameraCaptureSession::finishRecording(SourceID slot) {
  return promised([this, slot](Done done) { finishRecording(slot, std::move(done)); });
}

// Operations ---------------------------------------------------------------------------------

void SharedCameraCaptureSession::start(Done done) {
  runQueued([this] { openStream(); }, std::move(done));
}

bool SharedCameraCaptureSession::inUse() const {
  return !clients_.empty() || writerCount() > 0 || pendingRecordingStarts_ > 0;
}

void SharedCameraCaptureSession::stopIfUnused(Done done) {
  if (inUse()) {
    // Answer from the event loop all the same, like every other outcome.
    runQueued([] {}, std::move(done));
    return;
  }
  runQueued([this] { closeStream(); },
            [this, done = std::move(done)](std::exception_ptr failure) {
              // Someone may have taken a lease while the camera stopped: then stay registered.
              if (!inUse() && onEmpty_) onEmpty_();
              done(failure);
            });
}

std::shared_ptr<SampleBufferAssetWriter> SharedCameraCaptureSession::recordingWriter(SourceID slot) const {
  std::lock_guard guard(writerLock_);
  const auto it = activeWriters_.find(slot);
  return it == activeWriters_.end() ? nullptr : it->second;
}

void SharedCameraCaptureSession::finishRecording(SourceID slot, Done done) {
  std::shared_ptr<SampleBufferAssetWriter> writer;
  {
    std::lock_guard guard(writerLock_);
    if (const auto it = activeWriters_.find(slot); it != activeWriters_.end()) {
      writer = std::move(it->second);
      activeWriters_.erase(it);
    }
  }
  runQueued(
      [writer] {
        if (writer) writer->finish().wait();
      },
      [this, slot, done = std::move(done)](std::exception_ptr) {
        interruptionHandlers_.erase(slot);
        stopIfUnused(done);
      });
}

void SharedCameraCaptureSession::startRecording(SourceID slot, const std::filesystem::path& outputPath,
                                                std::shared_ptr<const TakeTimeline> take, Done done) {
  ++pendingRecordingStarts_;
  start([this, slot, outputPath, take = std::move(take), done = std::move(done)](std::exception_ptr failure) {
    --pendingRecordingStarts_;
    if (failure) {
      done(failure);
      return;
    }
    auto writer = std::make_shared<SampleBufferAssetWriter>(
        outputPath, AssetFileType::quickTimeMovie,
        [this, slot](const CaptureRecordingError& error) {
          // On the writer's thread; every writer is finished before the main-thread queue goes.
          mainThread_.post([this, slot, cause = error.cause()] {
            notifySlot(slot, CaptureRecordingError::cameraOutputRejected(cause).errorDescription());
          });
        },
        kRecordingQueueDepth, take);
    std::shared_ptr<SampleBufferAssetWriter> replaced;
    {
      std::lock_guard guard(writerLock_);
      auto& entry = activeWriters_[slot];
      replaced = std::move(entry);
      // The slot's earlier writer takes no frame from here on and closes its file.
      if (replaced) replaced->finish();
      entry = std::move(writer);
    }
    if (replaced) queue_->run([replaced] { replaced->finish().wait(); });
    done(nullptr);
  });
}

void SharedCameraCaptureSession::removeClient(const Uuid& clientID) {
  clients_.erase(clientID);
  publishClients();
}

void SharedCameraCaptureSession::publishClients() {
  unsigned served = 0;
  for (const auto& [id, client] : clients_) served |= client.sourceID == SourceID::source1 ? 1U : 2U;
  clientSlots_.store(served);
  clientsForFrames_.store(static_cast<int>(clients_.size()));
}

bool SharedCameraCaptureSession::hasClient(SourceID slot) const {
  for (const auto& [id, client] : clients_) {
    if (client.sourceID == slot) return true;
  }
  return false;
}

void SharedCameraCaptureSession::notifyInterruption(const std::string& message) {
  // A handler may change the table (by stopping its recording): call a copy.
  const auto handlers = interruptionHandlers_;
  for (const auto& [slot, handler] : handlers) handler(slot, message);
}

void SharedCameraCaptureSession::notifySlot(SourceID slot, const std::string& message) {
  const auto it = interruptionHandlers_.find(slot);
  if (it == interruptionHandlers_.end()) return;
  const InterruptionCallback handler = it->second;
  handler(slot, message);
}

void SharedCameraCaptureSession::checkForStall() {
  const auto keep = shared_from_this();  // a handler may let go of the last lease
  if (!streamAlive_.load()) {
    stallReported_ = false;
    return;
  }
  const std::int64_t now = MediaClock::nowMicroseconds();
  // A check far behind its interval means this process was starved (a busy machine): the
  // stream's thread had no chance to deliver either, so only a check on time gives a verdict.
  const std::int64_t sinceLastCheck = now - std::exchange(lastStallCheckAt_, now);
  if (sinceLastCheck > kStarvedCheckGapUs) return;
  const std::int64_t lastFrame = lastFrameAt_.load();
  const bool silent =
      now - lastFrame > std::chrono::duration_cast<std::chrono::microseconds>(kInterruptionTimeout).count();
  const bool keptFromRunning = readerKeptFromRunning(now, lastFrame);  // runs at every check
  const bool stalled = silent && !keptFromRunning;
  if (!stalled) {
    stallReported_ = false;
  } else if (!stallReported_) {
    stallReported_ = true;
    notifyInterruption(kCameraInterruptedMessage);
  }
}

bool SharedCameraCaptureSession::readerKeptFromRunning(std::int64_t now, std::int64_t lastFrame) {
  // The reading thread waits on the camera asleep. Runnable now, it is either working or
  // waiting for a processor; and its finished waits for one since the last frame (taken from
  // the first check after that frame) are time it could not take the pictures the camera had
  // ready. Either way the silence is the machine's, not the camera's.
  const std::optional<ThreadScheduling> reader = threadScheduling(readerThread_.load());
  if (!reader) return false;
  if (lastFrame != starvationBaseline_.frameAt || readerThread_.load() != starvationBaseline_.thread) {
    starvationBaseline_ = {lastFrame, readerThread_.load(), reader->waitedMicroseconds};
  }
  if (reader->runnable) return true;
  const std::int64_t waited = reader->waitedMicroseconds - starvationBaseline_.waited;
  return now - lastFrame - waited <=
         std::chrono::duration_cast<std::chrono::microseconds>(kInterruptionTimeout).count();
}

std::size_t SharedCameraCaptureSession::writerCount() const {
  std::lock_guard guard(writerLock_);
  return activeWriters_.size();
}

CameraSessionStatistics SharedCameraCaptureSession::statistics() const {
  return CameraSessionStatistics{framesReceived_.load(), previewFramesDropped_.load()};
}

// Task queue ---------------------------------------------------------------------------------

void SharedCameraCaptureSession::openStream() {
  if (streamAlive_.load()) return;
  // A stream that stopped by itself is closed before it is opened again.
  stream_->stop();
  lastFrameAt_.store(MediaClock::nowMicroseconds());
  readerThread_.store(0);
  CameraStreamHandlers handlers;
  handlers.onReadingStarted = [this] { readerThread_.store(currentThreadId()); };
  handlers.onFrame = [this](VideoFrame frame) { distributeFrame(std::move(frame)); };
  handlers.onStopped = [this](std::optional<std::string> errorText) {
    streamAlive_.store(false);
    mainThread_.post([this, message = captureRuntimeErrorMessage(errorText)] {
      const auto keep = shared_from_this();  // a handler may let go of the last lease
      notifyInterruption(message);
    });
  };
  stream_->start(std::move(handlers));  // throws when the camera cannot be opened
  // The stall clock counts from the open stream: opening may take long on a busy machine.
  lastFrameAt_.store(MediaClock::nowMicroseconds());
  streamAlive_.store(true);
}

void SharedCameraCaptureSession::closeStream() {
  stream_->stop();
  streamAlive_.store(false);
}

// Stream thread ------------------------------------------------------------------------------

void SharedCameraCaptureSession::distributeFrame(VideoFrame frame) {
  lastFrameAt_.store(MediaClock::nowMicroseconds());
  framesReceived_.fetch_add(1);
  std::vector<std::shared_ptr<SampleBufferAssetWriter>> writers;
  {
    std::lock_guard guard(writerLock_);
    for (const auto& [slot, writer] : activeWriters_) writers.push_back(writer);
  }
  // Each writer locks itself; the copies share the frame's pixels.
  for (const auto& writer : writers) writer->append(frame);

  if (clientsForFrames_.load() == 0) return;
  if (pendingPreviewImages_.load() >= kMaxPendingPreviewImages) {
    previewFramesDropped_.fetch_add(1);
    return;
  }
  std::optional<QImage> image = previewImage(frame);
  if (!image) return;
  pendingPreviewImages_.fetch_add(1);
  mainThread_.post([this, picture = std::move(*image)] {
    const auto keep = shared_from_this();  // a client may let go of the last lease
    pendingPreviewImages_.fetch_sub(1);
    // A client may stop its preview from its callback: call a copy.
    const auto clients = clients_;
    for (const auto& [id, client] : clients) {
      if (client.onFrame) client.onFrame(client.sourceID, picture);
    }
  });
}

std::optional<QImage> SharedCameraCaptureSession::previewImage(const VideoFrame& frame) {
  if (frame.empty()) return std::nullopt;
  try {
    return previewPictures_.picture(frame, std::nullopt, previewLimit());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<LivePictureSize> SharedCameraCaptureSession::previewLimit() const {
  if (!livePictureSizes_) return std::nullopt;
  const unsigned served = clientSlots_.load();
  std::optional<LivePictureSize> limit;
  for (const SourceID slot : {SourceID::source1, SourceID::source2}) {
    if ((served & (slot == SourceID::source1 ? 1U : 2U)) == 0) continue;
    const std::optional<LivePictureSize> drawn = livePictureSizes_->drawnSize(slot);
    if (!drawn) return std::nullopt;
    limit =
        limit ? LivePictureSize{std::max(limit->width, drawn->width), std::max(limit->height, drawn->height)} : *drawn;
  }
  return limit;
}

// Lease --------------------------------------------------------------------------------------

SharedCameraCaptureSessionLease::SharedCameraCaptureSessionLease(std::shared_ptr<SharedCameraCaptureSession> session,
                                                                 std::optional<Uuid> clientID, SourceID sourceID)
    : session_(std::move(session)), clientID_(clientID), sourceID_(sourceID) {}

QFuture<void> SharedCameraCaptureSessionLease::startPreview() { return session_->start(); }

QFuture<void> SharedCameraCaptureSessionLease::stopPreview() {
  if (!clientID_) return QtFuture::makeReadyFuture();
  session_->removeClient(*clientID_);
  return session_->stopIfUnused();
}

QFuture<void> SharedCameraCaptureSessionLease::startRecording(std::filesystem::path outputPath,
                                                              std::shared_ptr<const TakeTimeline> take) {
  return session_->promised([session = session_, slot = sourceID_, outputPath = std::move(outputPath),
                             take = std::move(take)](SharedCameraCaptureSession::Done done) {
    session->startRecording(slot, outputPath, take, std::move(done));
  });
}

QFuture<void> SharedCameraCaptureSessionLease::stopRecording() {
  return session_->promised(
      [session = session_, slot = sourceID_, clientID = clientID_](SharedCameraCaptureSession::Done done) {
        session->finishRecording(slot, [session, clientID, done = std::move(done)](std::exception_ptr) {
          // finishRecording ended with its own stop check; with this client gone, check again.
          if (!clientID) {
            done(nullptr);
            return;
          }
          session->removeClient(*clientID);
          session->stopIfUnused(done);
        });
      });
}

}  // namespace vorna
