#pragma once

#include <optional>
#include <string>

namespace vorna::pulse {

// What a record stream that failed tells the user, from PulseAudio's error code: a source that
// was removed (PA_ERR_KILLED, PA_ERR_NOENTITY) is "The microphone was disconnected."; a server
// that went away or stopped answering (connection terminated or refused, a timeout, or any
// failure of the connection itself, `connectionLost`) is "The sound server stopped."; anything
// else keeps the server's own text (nothing when it gives none).
std::optional<std::string> pulseFailureText(int errorCode, bool connectionLost);

}  // namespace vorna::pulse
