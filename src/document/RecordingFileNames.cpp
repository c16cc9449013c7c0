/*
 * Builds the file names of a take's recordings; video and microphone files of one segment start
 * from the same name part, so they can be matched by it.
 */
#include "document/RecordingFileNames.hpp"

#include "document/JsonEnum.hpp"

namespace vorna {

std::string recordingNamePart(const std::optional<Uuid>& segmentID) {
  return segmentID ? segmentID->toString().substr(0, 8) : "unsegmented";
}

std::string rawRecordingFileName(const std::optional<Uuid>& segmentID, SourceID slot, SourceKind kind) {
  // Every kind other than a camera gets ".mp4", including any added later.
  const char* extension = kind == SourceKind::cameraCapture ? ".mov" : ".mp4";
  return recordingNamePart(segmentID) + "-" + std::string(rawValue(slot)) + "-" + std::string(rawValue(kind)) +
         extension;
}

std::string audioRecordingFileName(const std::optional<Uuid>& segmentID) {
  return "audio-" + recordingNamePart(segmentID) + ".m4a";
}

}  // namespace vorna
