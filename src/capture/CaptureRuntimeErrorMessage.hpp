#pragma once

#include <optional>
#include <string>

namespace vorna {

// What a capture that stopped by itself reports: the platform's error text, or "Camera capture
// stopped unexpectedly." when there is none (the stream just ended). The camera session's.
std::string captureRuntimeErrorMessage(const std::optional<std::string>& errorText);

// What a microphone stream that stopped by itself reports: the sound server's error text, or
// "Audio capture stopped unexpectedly." when there is none.
std::string microphoneRuntimeErrorMessage(const std::optional<std::string>& errorText);

// What a camera reports when no picture has come for `kCameraInterruptionTimeout`.
inline constexpr const char* kCameraInterruptedMessage = "Camera capture was interrupted.";
inline constexpr const char* kCameraStoppedMessage = "Camera capture stopped unexpectedly.";
// What a microphone reports when its source is suspended, and when it stops without a text.
inline constexpr const char* kAudioInterruptedMessage = "Audio capture was interrupted.";
inline constexpr const char* kAudioStoppedMessage = "Audio capture stopped unexpectedly.";
// What a microphone reports when its source was removed, and when the sound server went away.
inline constexpr const char* kMicrophoneDisconnectedMessage = "The microphone was disconnected.";
inline constexpr const char* kSoundServerStoppedMessage = "The sound server stopped.";

}  // namespace vorna
