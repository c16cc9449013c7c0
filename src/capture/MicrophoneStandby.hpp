#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "capture/MicrophoneCaptureBackend.hpp"

namespace vorna {

class SerialTaskQueue;

// The microphone stream kept running between takes. A stream started with a take delivers its
// first samples late (the sound server begins capturing when it is uncorked), so a take's file
// would begin with silence, heard at every join of two takes. While a hold lives, the standby
// keeps one stream of the held microphone running and remembers the last `kKept` of its sound;
// a stream `lease`d for a take is fed from it:
// - `start` hands the lease what was remembered (the take's writer keeps only what was captured
//   from the take's first instant on), then every run as it comes. What was remembered is
//   handed over without the kept stream's lock, on the lease's owner thread: the sound server's
//   thread never waits for the take's writer (its file's creation, the encoding of 1.5 s);
// - `stop` waits for what was captured up to the call, as any `MicrophoneStream::stop`, then
//   lets go; the stream runs on;
// - a failure or suspension of the stream is passed on to the leases then attached; a failed
//   stream is leased no more. While a hold wants it, it is opened again at once in the
//   background (a server restart, a device plugged out and in again), so that the next take
//   finds it running: an attempt that fails, or a stream that fails within `kReopenDelay` of
//   its opening, is tried again `kReopenDelay` after that opening, for as long as it is wanted.
//
// Opening, starting and closing the kept stream run on a thread of the standby's own, so the
// main thread never waits for the sound server. A stream still leased is closed once its last
// lease has gone. Threads: `hold` and `lease` on the main thread; a hold is released there; a
// lease is driven from one owner thread at a time, as any `MicrophoneStream`. Destruction
// closes every kept stream; the leases must have gone before.
class MicrophoneStandby {
 public:
  using Opener = std::function<std::unique_ptr<MicrophoneStream>(const std::string&, MicrophoneStreamHandlers)>;

  static constexpr std::chrono::milliseconds kKept{1500};
  static constexpr std::chrono::milliseconds kReopenDelay{1000};

  // `open` attaches a stream of the platform (throws as `MicrophoneCaptureBackend::open`).
  explicit MicrophoneStandby(Opener open);
  ~MicrophoneStandby();
  MicrophoneStandby(const MicrophoneStandby&) = delete;
  MicrophoneStandby& operator=(const MicrophoneStandby&) = delete;

  // Keeps `microphoneID` running while the hold lives; the latest hold decides which one. Its
  // `delivering` finishes once the kept stream has delivered sound, or once an attempt to open
  // it or the stream itself failed (a take then opens a stream of its own), and at once for a
  // hold that a later one replaced; it is cancelled when the hold or the standby goes first.
  std::unique_ptr<MicrophoneHold> hold(const std::string& microphoneID);
  // A stream fed by the kept one of `microphoneID`, not started; nothing when that one does not
  // run (not held, still opening, or failed).
  std::unique_ptr<MicrophoneStream> lease(const std::string& microphoneID, MicrophoneStreamHandlers handlers);

  // -- Observation --
  // Whether the kept stream of `microphoneID` runs and has delivered sound.
  bool isDelivering(const std::string& microphoneID) const;

  struct State;
  struct Running;

 private:
  class Hold;
  class Lease;

  const std::shared_ptr<State> state_;
  // Declared last: joins before the state it uses goes.
  std::unique_ptr<SerialTaskQueue> queue_;
};

}  // namespace vorna
