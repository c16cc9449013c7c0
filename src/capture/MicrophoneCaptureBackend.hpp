#pragma once

#include <QFuture>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/AudioSamples.hpp"

namespace vorna {

// What an open microphone stream tells its owner. All run on the stream's own thread, one
// call at a time, and must return quickly without calling back into the stream. None runs
// once `MicrophoneStream::stop` has returned.
struct MicrophoneStreamHandlers {
  // Every run of captured samples, stamped on the media clock (`MediaClock`) with the moment
  // its first sample was captured.
  std::function<void(const AudioSamples&)> onSamples;
  // The stream or its connection failed and delivers nothing more: the platform's text, or
  // none when the stream just ended. At most once.
  std::function<void(std::optional<std::string> errorText)> onFailed;
  // The microphone was suspended (by the sound server or the user) while capturing.
  std::function<void()> onSuspended;
};

// One microphone, attached at creation and capturing between `start` and `stop`. Owned and
// driven by one owner thread at a time; blocking calls are fine there (they wait for the
// sound server, never for the microphone's data).
class MicrophoneStream {
 public:
  // Detaches from the microphone and ends the stream's thread.
  virtual ~MicrophoneStream() = default;
  // Starts delivering samples. A failure is reported through `onFailed`, never thrown.
  virtual void start() = 0;
  // Stops delivering; once it returns no handler runs any more. Stopping twice does nothing.
  // A capturing stream first waits until what was captured up to the call has come, and sound
  // stamped up to the take writer's tolerance past it (`AudioTimelinePlacement`: it lays runs
  // end to end, and their stamps may lie that much past the sound they carry), so that a take's
  // file ends with sound, not with what was still on its way from the sound server. It waits as
  // long as the sound keeps coming (`StopDrain`), and not at all for a stream that failed or a
  // suspended source. Returns whether the sound captured up to the call came: false when the
  // wait gave up on it (the stream failed, its source is suspended, or nothing came for longer
  // than the server holds sound) or the stream had failed before; true for a stream that was
  // not capturing. A second call returns what the first did.
  virtual bool stop() = 0;
  // The longest the sound server may hold the stream's sound before it hands it on: what the
  // stream's buffer at the server holds and the source's own latency. Sound that has not come
  // for longer than that (a server that stands still, a source that delivers nothing) is lost,
  // not late. Fixed once the stream is attached; any thread.
  virtual std::chrono::microseconds longestHeld() const = 0;
};

// Keeps a microphone's stream running for as long as it exists (`keepReady`). Released on the
// main thread; going away returns at once (the stream is closed in the background).
class MicrophoneHold {
 public:
  virtual ~MicrophoneHold() = default;
  // Finishes once the kept stream delivers sound, so that a stream opened for the microphone
  // now begins with sound; also once it cannot (its stream could not be opened or failed: a
  // stream opened now is one of its own). Finished from any thread; cancelled when the hold
  // goes first. Main thread.
  virtual QFuture<void> delivering() = 0;
};

// Attaches microphone streams by unique identifier. The real one is
// `pulse::PulseMicrophoneBackend`.
class MicrophoneCaptureBackend {
 public:
  virtual ~MicrophoneCaptureBackend() = default;
  // Keeps the microphone's stream running ahead of the takes, for as long as the hold lives,
  // so that a stream `open`ed for it then delivers what was captured from the take's first
  // instant (a stream started with the take delivers its first samples late). Returns at once:
  // the stream is opened in the background, and one that cannot be opened leaves `open` as it
  // was. Nothing where the backend has no such standby. Main thread.
  virtual std::unique_ptr<MicrophoneHold> keepReady(const std::string& microphoneID) {
    static_cast<void>(microphoneID);
    return nullptr;
  }
  // A stream attached to the microphone, not yet capturing: 32-bit float, 44,100 Hz, stereo.
  // Throws `CaptureRecordingError::audioInputRejected` when the sound server cannot be reached
  // or has no such microphone, and `audioOutputRejected` when the stream cannot be attached.
  // Called on the main thread; waits for the sound server (bounded).
  virtual std::unique_ptr<MicrophoneStream> open(const std::string& microphoneID,
                                                 MicrophoneStreamHandlers handlers) = 0;
};

}  // namespace vorna
