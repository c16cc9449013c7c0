#pragma once

#include "capture/CapturePreviewManager.hpp"
#include "capture/CaptureRecordingManager.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/CaptureSourceCatalog.hpp"
#include "capture/WindowManagementManager.hpp"
#include "export/ExportRenderer.hpp"
#include "workspace/SourceOptionsReader.hpp"

namespace vorna {

// What one open workspace makes of the application's capture services, and its export
// renderer: made with the workspace, kept for its whole life, never replaced. The one place
// that knows how the managers are built.
//
// - `captureManager`: records takes, starting with no recorders.
// - `previewManager`: the live previews of the two slots, starting with none.
// - `windowManager`: resizes and stages captured windows (margin 16, at least 560 by 520).
// - `sourceCatalog`: lists displays, windows, cameras and microphones.
// - `sourceOptionsReader`: reads the catalogue's lists on threads of its own; it goes (and
//   waits for its reads) before the catalogue.
// - `exportRenderer`: renders exports from the package's recorded files.
//
// Everything here refers into the capture services, which must outlive it. Main thread only.
// Going away stops the previews; a take must have been stopped before (its recorders would be
// released unfinished).
struct WorkspaceManagers {
  explicit WorkspaceManagers(CaptureServices& capture);

  CaptureRecordingManager captureManager;
  ExportRenderer exportRenderer;
  CapturePreviewManager previewManager;
  WindowManagementManager windowManager;
  CaptureSourceCatalog sourceCatalog;
  SourceOptionsReader sourceOptionsReader;
};

}  // namespace vorna
