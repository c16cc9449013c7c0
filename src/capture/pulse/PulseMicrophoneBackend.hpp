#pragma once

#include <optional>
#include <string>

#include "capture/MicrophoneCaptureBackend.hpp"

namespace vorna::pulse {

// Microphone streams of a PulseAudio server (or PipeWire's pulse server): a record stream of
// the source whose name is the microphone's unique identifier (`PulseRecordStream`).
class PulseMicrophoneBackend final : public MicrophoneCaptureBackend {
 public:
  // `server`: the server to use (nothing: the default of the environment, PULSE_SERVER included).
  explicit PulseMicrophoneBackend(std::optional<std::string> server = std::nullopt) : server_(std::move(server)) {}

  std::unique_ptr<MicrophoneStream> open(const std::string& microphoneID, MicrophoneStreamHandlers handlers) override;

 private:
  std::optional<std::string> server_;
};

}  // namespace vorna::pulse
