// The text a status shows for a caught failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "capture/CapturePermissionError.hpp"
#include "capture/CapturePreviewError.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "document/Json.hpp"
#include "export/ExportRendererError.hpp"
#include "workspace/WorkspaceErrorText.hpp"

namespace vorna {
namespace {

// Checks the text that workspaceErrorText gives for a failure held in an exception pointer. The
// helper below wraps errors of unrelated types alike, so one table can hold them all.
template <class E>
std::exception_ptr failure(E error) {
  // The stored exception has the static type E, so pass the concrete error: a reference to a base
  // class would store only the base part.
  return std::make_exception_ptr(std::move(error));
}

TEST(WorkspaceErrorTextTest, EachKindOfFailureHasItsText) {
  SourceDefinition window = SourceDefinition::placeholder(SourceID::source1);
  // The name appears in the expected text of two rows, which shows that it comes from the source
  // and not from a fixed string.
  window.displayName = "Terminal";
  // Failures that carry a system error code show only that code's message, without the "write" or
  // "cannot write" they were made with. Three different cases end in "Unknown error": an exception
  // with an empty text, a thrown value that is no exception (the int 42) and a null pointer. Other
  // standard exceptions show their own text.
  const struct {
    const char* what;
    std::exception_ptr failure;
    std::string expected;
  } cases[] = {
      {"a slot without input", failure(CaptureRecordingError::missingSourceKind(SourceID::source2)),
       "Source 2 has no selected input."},
      {"a source that went away", failure(CaptureRecordingError::sourceUnavailable(window)),
       "Terminal is unavailable."},
      {"no project storage", failure(CaptureRecordingError::missingProjectStore()), "Project storage is unavailable."},
      {"a refused camera", failure(CapturePermissionError(CapturePermissionError::cameraDenied)),
       "Camera access was not granted: add your user to the video group."},
      {"a refused microphone", failure(CapturePermissionError(CapturePermissionError::microphoneDenied)),
       "Microphone access was not granted."},
      {"a preview that cannot start", failure(CapturePreviewError::sourceUnavailable(window)),
       "Terminal preview is unavailable."},
      {"an empty timeline to export", failure(ExportRendererError(ExportRendererError::emptyTimeline)),
       "The timeline is empty."},
      {"a cancelled export", failure(ExportCancelledError()), "Export cancelled"},
      // The code's message alone: no "filesystem error:" prefix, no paths of the package.
      {"a file system failure",
       failure(std::filesystem::filesystem_error("cannot write", "/home/someone/Project.vorna/timeline.json",
                                                 std::make_error_code(std::errc::io_error))),
       "Input/output error"},
      {"a full disk", failure(std::system_error(std::make_error_code(std::errc::no_space_on_device), "write")),
       "No space left on device"},
      {"anything else", failure(std::runtime_error("The camera stream ended.")), "The camera stream ended."},
      {"an empty text", failure(std::runtime_error("")), "Unknown error"},
      {"not an exception", std::make_exception_ptr(42), "Unknown error"},
      {"no failure at all", nullptr, "Unknown error"},
  };
  for (const auto& c : cases) EXPECT_EQ(workspaceErrorText(c.failure), c.expected) << c.what;
}

}  // namespace
}  // namespace vorna
