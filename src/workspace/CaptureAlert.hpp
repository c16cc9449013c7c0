#pragma once

// The capture status texts that tell the creator a take stopped by itself or could not start,
// which the workspace header and the tray item show until the next capture status replaces
// them: "Capture interrupted: <recorder's message>", "Audio interrupted: <message>",
// "Capture failed: <error>" and "Capture unavailable: <reason>". Pure functions.

#include <string>
#include <string_view>

namespace vorna {

inline constexpr std::string_view kCaptureInterruptedPrefix = "Capture interrupted: ";
inline constexpr std::string_view kAudioInterruptedPrefix = "Audio interrupted: ";
inline constexpr std::string_view kCaptureFailedPrefix = "Capture failed: ";
inline constexpr std::string_view kCaptureUnavailablePrefix = "Capture unavailable: ";

// `captureStatus` when it is one of the texts above, else empty.
std::string captureAlertText(std::string_view captureStatus);

}  // namespace vorna
