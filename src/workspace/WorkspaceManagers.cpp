/*
 * Wires one workspace's managers to the shared capture services; members are initialised in
 * declaration order, so the catalogue exists before its reader.
 */
#include "workspace/WorkspaceManagers.hpp"

namespace vorna {

WorkspaceManagers::WorkspaceManagers(CaptureServices& capture)
    : captureManager(capture.permissions(), capture.recorders()),
      exportRenderer(),
      previewManager(capture.previewers()),
      windowManager(capture.windowControl(), capture.screens(), capture.privacyPanes()),
      sourceCatalog(capture.makeSourceCatalog()),
      sourceOptionsReader(sourceCatalog) {}

}  // namespace vorna
