#include "export/ExportRendererError.hpp"

namespace vorna {

const char* ExportRendererError::what() const noexcept {
  switch (code_) {
    case emptyTimeline:
      return "The timeline is empty.";
    case couldNotCreateWriter:
      return "The export writer could not be created.";
    case couldNotCreatePixelBuffer:
      return "The export pixel buffer could not be created.";
    case couldNotCreateContext:
      return "The export drawing context could not be created.";
    case couldNotCreateCompositionTrack:
      return "The export composition track could not be created.";
    case audioMuxFailed:
      return "The export audio could not be written.";
    case writerFailed:
      return "The export writer failed.";
  }
  return "";
}

std::string_view ExportRendererError::errorDescription() const { return what(); }

}  // namespace vorna
