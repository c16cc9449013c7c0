/*
 * Chooses the user's text in order of precedence: known error codes first, then a lost connection,
 * then PulseAudio's own wording.
 */
#include "capture/pulse/PulseFailureText.hpp"

#include <pulse/def.h>
#include <pulse/error.h>

#include "capture/CaptureRuntimeErrorMessage.hpp"

namespace vorna::pulse {

std::optional<std::string> pulseFailureText(int errorCode, bool connectionLost) {
  switch (errorCode) {
    case PA_ERR_KILLED:
    case PA_ERR_NOENTITY:
      return std::string(kMicrophoneDisconnectedMessage);
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_TIMEOUT:
      return std::string(kSoundServerStoppedMessage);
    default:
      break;
  }
  if (connectionLost) return std::string(kSoundServerStoppedMessage);
  // This has to come before `pa_strerror`, which gives PA_OK a text too ("OK") that would be shown
  // as a failure.
  if (errorCode == PA_OK) return std::nullopt;
  const char* text = pa_strerror(errorCode);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

}  // namespace vorna::pulse
