#pragma once

#include <optional>
#include <string>
#include <vector>

#include "capture/MicrophoneDevice.hpp"

namespace vorna::pulse {

// The microphones of a PulseAudio server: its sources in the server's order, monitors of
// sinks left out. A microphone's unique id is the source name, its name the source's
// description. Empty when no server answers, or when `stop` is requested first.
class PulseMicrophoneEnumerator final : public MicrophoneEnumerator {
 public:
  // `server`: the server to ask (nothing: the default of the environment).
  explicit PulseMicrophoneEnumerator(std::optional<std::string> server = std::nullopt);

  std::vector<MicrophoneDevice> microphones(std::stop_token stop = {}) override;

 private:
  std::optional<std::string> server_;
};

}  // namespace vorna::pulse
