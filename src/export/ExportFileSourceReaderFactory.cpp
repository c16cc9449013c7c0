/*
 * Turns a render request into slot readers, with the files of both slots opened before the result
 * is returned.
 */
#include "export/ExportFileSourceReaderFactory.hpp"

#include "export/ExportClips.hpp"
#include "export/ExportFileSourceReader.hpp"

namespace vorna {

ExportSourceReaders ExportFileSourceReaderFactory::makeSourceReaders(const ExportRenderRequest& request) {
  ExportSourceReaders readers;
  for (SourceID source : {SourceID::source1, SourceID::source2}) {
    const auto clips = makeSourceClips(source, request.timeline, request.rawAssets, request.rawAssetURLs);
    if (clips.empty()) continue;
    // The constructor opens the files; if it throws, the readers built so far go with the map.
    readers.emplace(source, std::make_unique<ExportFileSourceReader>(clips));
  }
  return readers;
}

}  // namespace vorna
