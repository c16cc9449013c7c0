#pragma once

// A package's workspace.json read for the project list: the whole text is checked to be
// JSON, and the snapshot is decoded by its usual strict rules (see Json.hpp) except for the
// timeline's actions, the largest part by far, which are only checked to be an array and
// are left out. What a summary shows (metadata, duration, segments, raw assets, recovery
// record) is decoded exactly as by `json::decodeDocument<WorkspaceAutosaveSnapshot>`.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string_view>
#include <utility>

#include "document/FileSystem.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// The snapshot with an empty `timeline.actions`. Throws json::DecodingError when the text is
// not JSON, nests deeper than `json::kMaximumDocumentDepth`, cannot be read for want of memory,
// or the snapshot without its actions does not decode.
WorkspaceAutosaveSnapshot decodeWorkspaceSummaryDocument(std::string_view text);

// The same for many documents read one after another (a listing of the library): the parser
// and its buffers are made once and reused, so that each document is not read into fresh
// memory. One thread at a time.
class WorkspaceSummaryReader {
 public:
  WorkspaceSummaryReader();
  ~WorkspaceSummaryReader();
  WorkspaceSummaryReader(const WorkspaceSummaryReader&) = delete;
  WorkspaceSummaryReader& operator=(const WorkspaceSummaryReader&) = delete;

  // What `decodeWorkspaceSummaryDocument(text)` returns or throws.
  WorkspaceAutosaveSnapshot decode(std::string_view text);
  // The same for the text of the file at `path`, read through `fileSystem` into the reader's
  // own buffer (the file system's failures are thrown).
  WorkspaceAutosaveSnapshot decodeFile(const FileSystem& fileSystem, const std::filesystem::path& path);

  // From now on, once `stop` is requested, a decode throws ListingStopped (ListingStop.hpp) at
  // its next step: after the read, the nesting check and the parse of a document, so that a
  // listing stopped while it reads a document of hundreds of megabytes ends within one step.
  void stopAt(std::stop_token stop) { stop_ = std::move(stop); }

 private:
  // Decodes the first `size` bytes of the buffer, padding them first; a lack of memory is a
  // decoding error (see `json::throwOutOfMemory`).
  WorkspaceAutosaveSnapshot decodeBuffer(std::size_t size);
  WorkspaceAutosaveSnapshot decodeBufferAsIs(std::size_t size);

  void throwIfStopped() const;

  struct Parser;
  std::unique_ptr<Parser> parser_;
  std::stop_token stop_;
};

}  // namespace vorna
