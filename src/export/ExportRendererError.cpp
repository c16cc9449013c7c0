/*
 * Builds the text of an export failure once, in the constructor, so that what() and
 * errorDescription() hand out the same stored string. The text starts as a fixed sentence chosen
 * by the code, and a cause, when given, is joined to it before the closing full stop.
 */
#include "export/ExportRendererError.hpp"

#include <utility>

namespace vorna {

namespace {

const char* fixedDescription(ExportRendererError::Code code) {
  switch (code) {
    case ExportRendererError::emptyTimeline:
      return "The timeline is empty.";
    case ExportRendererError::couldNotCreateWriter:
      return "The export writer could not be created.";
    case ExportRendererError::couldNotCreatePixelBuffer:
      return "The export pixel buffer could not be created.";
    case ExportRendererError::couldNotCreateContext:
      return "The export drawing context could not be created.";
    case ExportRendererError::couldNotCreateCompositionTrack:
      return "The export composition track could not be created.";
    case ExportRendererError::audioMuxFailed:
      return "The export audio could not be written.";
    case ExportRendererError::writerFailed:
      return "The export writer failed.";
    case ExportRendererError::couldNotCreateFolder:
      return "The export folder could not be created.";
  }
  // Reached only by a value outside the enumerators; the constructor then leaves the description
  // empty and adds no cause to it.
  return "";
}

}  // namespace

ExportRendererError::ExportRendererError(Code code, std::string cause)
    : code_(code), cause_(std::move(cause)), description_(fixedDescription(code)) {
  if (cause_.empty() || description_.empty()) return;
  // The sentence gives up its own full stop so that the cause can follow a colon, and one is put
  // back at the end.
  if (description_.back() == '.') description_.pop_back();
  description_.append(": ").append(cause_).append(".");
}

// The pointer leads into description_, so it must not outlive this object.
const char* ExportRendererError::what() const noexcept { return description_.c_str(); }

std::string_view ExportRendererError::errorDescription() const { return description_; }

}  // namespace vorna
