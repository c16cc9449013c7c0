#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <stop_token>

#include "export/ExportRenderRequest.hpp"
#include "export/ExportRenderer.hpp"

namespace vorna {

// Runs `renderer.render(request, ...)` on a worker thread of its own and completes on the
// calling thread, which must run a Qt event loop (the main thread). `request` is taken by
// value: the render works on its own copy. `progress` is called on the calling thread, in
// order, through queued calls; every progress call is delivered before the task completes.
// The task ends with the render's error (ExportCancelledError once `stop` has been
// requested and the render has seen it), or with the exported file (see
// `ExportRenderer::render`). `renderer` must outlive the task.
QCoro::Task<std::filesystem::path> renderOnWorkerThread(const ExportRenderer& renderer, ExportRenderRequest request,
                                                        ExportProgress progress, std::stop_token stop);

}  // namespace vorna
