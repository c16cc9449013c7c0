#pragma once

#include <optional>
#include <string>

#include "capture/MicrophoneCaptureBackend.hpp"
#include "capture/MicrophoneStandby.hpp"

namespace vorna::pulse {

// Microphone streams of a PulseAudio server (or PipeWire's pulse server): a record stream of
// the source whose name is the microphone's unique identifier (`PulseRecordStream`). The held
// microphone's stream is kept running between takes (`MicrophoneStandby`); `open` of that
// microphone leases it while it runs, and opens a stream of its own otherwise.
class PulseMicrophoneBackend final : public MicrophoneCaptureBackend {
 public:
  // `server`: the server to use (nothing: the default of the environment, PULSE_SERVER included).
  explicit PulseMicrophoneBackend(std::optional<std::string> server = std::nullopt);

  std::unique_ptr<MicrophoneHold> keepReady(const std::string& microphoneID) override;
  std::unique_ptr<MicrophoneStream> open(const std::string& microphoneID, MicrophoneStreamHandlers handlers) override;

  const MicrophoneStandby& standby() const { return standby_; }

 private:
  std::optional<std::string> server_;
  MicrophoneStandby standby_;
};

}  // namespace vorna::pulse
