#pragma once

#include <optional>
#include <string>

#include "document/SourceID.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// The names of a take's raw media files in the package's "Assets" folder.

// The first 8 characters of the segment's upper-case UUID ("3F2504E0"), or "unsegmented".
std::string recordingNamePart(const std::optional<Uuid>& segmentID);

// A slot's video file: name part, "-", slot, "-", kind, and ".mov" for a camera or ".mp4" for
// a display or window ("3F2504E0-source2-cameraCapture.mov", "unsegmented-source1-displayCapture.mp4").
std::string rawRecordingFileName(const std::optional<Uuid>& segmentID, SourceID slot, SourceKind kind);

// The microphone's file, as the package storage prepares it: "audio-" + name part + ".m4a".
std::string audioRecordingFileName(const std::optional<Uuid>& segmentID);

// What asset records put before a file name in the "Assets" folder.
inline constexpr const char* kAssetsRelativePrefix = "Assets/";

}  // namespace vorna
