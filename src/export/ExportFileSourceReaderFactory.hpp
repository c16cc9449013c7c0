#pragma once

#include "export/ExportSourceReader.hpp"

namespace vorna {

// The readers of the recorded files: for each slot, in the order source1, source2, the slot's
// clip list (`makeSourceClips` over the request's segments, raw assets and their URLs); a
// slot with an empty list gets no reader, every other slot an `ExportFileSourceReader`.
// Throws MediaError when a clip's file cannot be opened or its index cannot be read.
class ExportFileSourceReaderFactory : public ExportSourceReaderFactory {
 public:
  ExportSourceReaders makeSourceReaders(const ExportRenderRequest& request) override;
};

}  // namespace vorna
