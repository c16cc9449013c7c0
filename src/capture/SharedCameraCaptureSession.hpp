#pragma once

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/CameraCaptureBackend.hpp"
#include "capture/LivePictureMaker.hpp"
#include "capture/SampleBufferAssetWriter.hpp"
#include "concurrency/MainThreadQueue.hpp"
#include "concurrency/SerialTaskQueue.hpp"
#include "document/SourceDefinition.hpp"
#include "document/Uuid.hpp"
#include "media/Scaler.hpp"

namespace vorna {

class SharedCameraCaptureSessionLease;
class SharedCameraSessionRegistry;

// What a session has done with its frames so far.
struct CameraSessionStatistics {
  std::int64_t framesReceived = 0;
  // Preview pictures not made because two were still waiting for the main thread.
  std::int64_t previewFramesDropped = 0;
};

// One camera shared by every preview and recording that uses it: both slots may show and record
// the same camera at once. Users never hold the session itself but a lease
// (`SharedCameraCaptureSessionLease`) obtained with `acquireLease`; the session lives in the
// registry while it is used and leaves it once it has stopped for want of users.
//
// Frames: the camera stream reads on a thread of its own; there every frame goes, as decoded,
// to each slot's recording writer (whose `append` queues or drops it without waiting; its queue
// holds `kRecordingQueueDepth` frames, a second of pictures, so that an encoder held up by a
// busy machine catches up instead of losing frames the camera delivered), and -
// only while at least one preview client is registered - is converted once to a QImage that
// goes to every client on the main thread, scaled down to the largest size at which the
// clients' slots are drawn (the registry's `LivePictureSizes`; full size while any of them is
// drawn at no known size). At most two such images wait for the main thread at
// a time; the image of a frame that comes while two wait is not made, and counted.
//
// Reports: a stream that stops by itself reaches every slot's interruption handler with the
// platform's text or "Camera capture stopped unexpectedly."; no frame for about 2 s (while
// the stream runs, not counting the time a busy machine kept the stream's reading thread
// waiting for a processor) reaches them as "Camera capture was interrupted.", once per stall; a slot
// whose writer fails hears "Camera recording output could not be attached.". All on the main
// thread. The session itself neither stops nor finishes anything on a report.
//
// Threads: everything public runs on the main thread, which must run a Qt event loop. Opening,
// stopping and closing the camera, and waiting for a writer's file to close, run on the
// session's own task queue; the futures they return finish on the main thread, never within
// the call that returned them.
class SharedCameraCaptureSession : public std::enable_shared_from_this<SharedCameraCaptureSession> {
 public:
  // (slot, picture), on the main thread.
  using FrameCallback = std::function<void(SourceID, const QImage&)>;
  // (slot, message), on the main thread.
  using InterruptionCallback = std::function<void(SourceID, const std::string&)>;

  struct PreviewClient {
    SourceID sourceID = SourceID::source1;
    FrameCallback onFrame;
  };

  // Longest time without a frame before a running camera counts as interrupted.
  static constexpr std::chrono::milliseconds kInterruptionTimeout{2000};
  // Frames a slot's writer queues before it refuses more.
  static constexpr std::size_t kRecordingQueueDepth = 30;

  // The lease of `source`'s camera: the registry's session for `source.deviceID`, or a new one
  // stored there. A preview lease (forPreview) always adds a preview client; a recording lease
  // adds one only when no client serves its slot yet, so the slot's live picture goes on while
  // it records. `onInterruption`, when given, becomes the slot's interruption handler
  // (replacing an earlier one). Throws `CaptureRecordingError::sourceUnavailable` when the
  // source has no device identifier or no such camera is connected; nothing is then stored.
  static SharedCameraCaptureSessionLease acquireLease(SharedCameraSessionRegistry& registry,
                                                      const SourceDefinition& source, FrameCallback onFrame,
                                                      bool forPreview, InterruptionCallback onInterruption = {});

  // Stops the camera and closes every file still open (waiting for them), so that no thread of
  // the session outlives it.
  ~SharedCameraCaptureSession();
  SharedCameraCaptureSession(const SharedCameraCaptureSession&) = delete;
  SharedCameraCaptureSession& operator=(const SharedCameraCaptureSession&) = delete;

  const std::string& deviceID() const { return deviceID_; }

  // Opens the camera unless it runs. Fails with `CaptureRecordingError::cameraInputRejected`
  // when the camera cannot be opened (busy, gone); the session then stays stopped and the next
  // start tries again.
  QFuture<void> start();
  // Stops the camera when no preview client, no writer and no recording start is left, and
  // then - when that is still so after the camera has stopped - leaves the registry. A user
  // that came meanwhile keeps the session registered (and running once it has started).
  QFuture<void> stopIfUnused();
  // Takes the slot's writer out (no frame reaches it any more), waits for its file to close,
  // removes the slot's interruption handler and stops when unused.
  QFuture<void> finishRecording(SourceID slot);
  bool hasClient(SourceID slot) const;
  // Calls every slot's interruption handler with its slot and `message`.
  void notifyInterruption(const std::string& message);

  // Whether the camera is open and delivering (false once it stopped by itself).
  bool isRunning() const { return streamAlive_.load(); }
  std::size_t clientCount() const { return clients_.size(); }
  std::size_t writerCount() const;
  // The writer recording `slot` now, if any.
  std::shared_ptr<SampleBufferAssetWriter> recordingWriter(SourceID slot) const;
  CameraSessionStatistics statistics() const;

 private:
  friend class SharedCameraCaptureSessionLease;
  using Done = std::function<void(std::exception_ptr)>;

  SharedCameraCaptureSession(std::string deviceID, std::unique_ptr<CameraStream> stream,
                             std::shared_ptr<const LivePictureSizes> livePictureSizes);

  // Runs `work` on the task queue, then `done` with its outcome on the main thread (from the
  // event loop, while the session exists).
  void runQueued(std::function<void()> work, Done done);
  // A future finished by the `Done` handed to `operation`.
  QFuture<void> promised(const std::function<void(Done)>& operation);
  void start(Done done);
  void stopIfUnused(Done done);
  void finishRecording(SourceID slot, Done done);
  void startRecording(SourceID slot, const std::filesystem::path& outputPath, std::shared_ptr<const TakeTimeline> take,
                      Done done);
  void removeClient(const Uuid& clientID);
  // Tells the stream thread how many clients there are and which slots they serve.
  void publishClients();
  bool inUse() const;
  void checkForStall();
  // Whether the reading thread's silence since the frame at `lastFrame` is owed to a busy
  // machine that kept it from running (see the implementation).
  bool readerKeptFromRunning(std::int64_t now, std::int64_t lastFrame);
  void notifySlot(SourceID slot, const std::string& message);

  // Task-queue side.
  void openStream();
  void closeStream();
  // Stream thread side.
  void distributeFrame(VideoFrame frame);
  std::optional<QImage> previewImage(const VideoFrame& frame);
  // The largest size any client's slot is drawn at; none while one of them has no known size.
  std::optional<LivePictureSize> previewLimit() const;

  const std::string deviceID_;
  // Main thread only:
  std::map<Uuid, PreviewClient> clients_;
  std::map<SourceID, InterruptionCallback> interruptionHandlers_;
  std::function<void()> onEmpty_;
  int pendingRecordingStarts_ = 0;
  bool stallReported_ = false;
  std::int64_t lastStallCheckAt_ = 0;  // media clock
  struct StarvationBaseline {
    std::int64_t frameAt = 0;  // media clock
    int thread = 0;
    std::int64_t waited = 0;  // the thread's wait for a processor then, microseconds
  };
  StarvationBaseline starvationBaseline_;

  mutable std::mutex writerLock_;
  std::map<SourceID, std::shared_ptr<SampleBufferAssetWriter>> activeWriters_;  // guarded by writerLock_

  std::atomic<bool> streamAlive_{false};
  std::atomic<std::int64_t> lastFrameAt_{0};  // media clock
  std::atomic<int> readerThread_{0};          // the reading thread's kernel id
  std::atomic<int> clientsForFrames_{0};      // clients_.size(), for the stream thread
  std::atomic<unsigned> clientSlots_{0};      // the slots of clients_, bit 0 source1, bit 1 source2
  const std::shared_ptr<const LivePictureSizes> livePictureSizes_;
  std::atomic<int> pendingPreviewImages_{0};
  std::atomic<std::int64_t> framesReceived_{0};
  std::atomic<std::int64_t> previewFramesDropped_{0};
  LivePictureMaker previewPictures_;  // stream thread only

  // Receives the main-thread calls of the other threads; goes after the threads that post.
  MainThreadQueue mainThread_;
  QTimer* stallTimer_;  // deleted by the event loop once the session has gone
  // Used only on the task queue.
  std::unique_ptr<CameraStream> stream_;
  std::unique_ptr<SerialTaskQueue> queue_;
};

// One user's hold on a shared camera session: the slot it serves and the preview client it
// added, if any. Main thread only.
//
// Calling order: acquisition, then `startPreview` ... `stopPreview` (a preview) or
// `startRecording` ... `stopRecording` (a recording), then release. Releasing a lease does
// nothing to the session: call the stop operation first. The futures finish on the main thread.
class SharedCameraCaptureSessionLease {
 public:
  SharedCameraCaptureSessionLease(std::shared_ptr<SharedCameraCaptureSession> session, std::optional<Uuid> clientID,
                                  SourceID sourceID);

  // Finishes once the camera runs; fails when it cannot be opened.
  QFuture<void> startPreview();
  // Removes this lease's preview client and stops the session when unused; does nothing for a
  // lease that added no client.
  QFuture<void> stopPreview();
  // Starts the camera, then registers a writer of a QuickTime movie at `outputPath` for the
  // slot: the file starts at the take's start instant (without a take: at the first frame after
  // registration), its first frame held until the next. A writer the slot already
  // had is finished first. Fails, registering nothing, when the camera cannot be opened; the
  // holder still calls `stopRecording` to give up its client and handler.
  QFuture<void> startRecording(std::filesystem::path outputPath, std::shared_ptr<const TakeTimeline> take = nullptr);
  // Closes the slot's file (finishes once it is complete), removes the slot's interruption
  // handler and this lease's client, and stops the session when unused.
  QFuture<void> stopRecording();

  const std::shared_ptr<SharedCameraCaptureSession>& session() const { return session_; }
  const std::optional<Uuid>& clientID() const { return clientID_; }
  SourceID sourceID() const { return sourceID_; }

 private:
  std::shared_ptr<SharedCameraCaptureSession> session_;
  std::optional<Uuid> clientID_;
  SourceID sourceID_;
};

}  // namespace vorna
