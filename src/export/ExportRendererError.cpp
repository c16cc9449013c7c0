#include "export/ExportRendererError.hpp"

namespace vorna {

ExportRendererError::ExportRendererError(Case value) : std::runtime_error(description(value)), value_(value) {}

std::string ExportRendererError::description(Case value) {
  switch (value) {
    case Case::emptyTimeline:
      return "The timeline is empty.";
    case Case::couldNotCreateWriter:
      return "The export writer could not be created.";
    case Case::couldNotCreatePixelBuffer:
      return "The export pixel buffer could not be created.";
    case Case::couldNotCreateContext:
      return "The export drawing context could not be created.";
    case Case::couldNotCreateCompositionTrack:
      return "The export composition track could not be created.";
    case Case::audioMuxFailed:
      return "The export audio could not be written.";
    case Case::writerFailed:
      return "The export writer failed.";
  }
  return "The export writer failed.";
}

}  // namespace vorna
