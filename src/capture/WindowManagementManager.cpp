/*
 * Carries out the two window actions as a chain of checks, a search for the window, a computed
 * frame and a request to move. Each check returns its own failure, and all of them come before the
 * first setFrame, so a failed check leaves the window where it was. The geometry functions decide
 * the frames; this code decides when to ask and what to report. Auto-resize reads the frame back
 * after asking, because a window may accept a request and still choose another size.
 */
#include "capture/WindowManagementManager.hpp"

#include <algorithm>
#include <cmath>

#include "capture/WindowFinder.hpp"

namespace vorna {

WindowStageOutcome WindowManagementManager::autoResizeWindow(const SourceDefinition& source, double aspectRatio) {
  using enum WindowStageFailure;
  if (source.kind != SourceKind::windowCapture) return WindowStageOutcome::failed(notWindowSource);
  if (!windows_.isTrusted()) return WindowStageOutcome::failed(accessibilityNotTrusted);
  if (!source.processID) return WindowStageOutcome::failed(missingProcessID);
  const auto window = window_finder::findWindow(windows_, source, *source.processID);
  if (!window) return WindowStageOutcome::failed(windowNotFound);

  const auto ratio = window_stage::usableAspectRatio(aspectRatio);
  if (!ratio) return WindowStageOutcome::failed(couldNotResize);

  const auto current = windows_.frame(*window);
  const Rect visible = window_stage::stageVisibleFrame(screens_, current, source.windowFrame);
  // The live frame wins over the one stored in the binding, which may describe a place the window
  // has since left.
  const std::optional<Rect> reference = current ? current : source.windowFrame;
  const Rect target = window_stage::autoResizeFrame(visible, reference, *ratio);
  if (!windows_.setFrame(*window, target)) return WindowStageOutcome::failed(couldNotResize);

  const auto settled = windows_.frame(*window);
  // The request was accepted but the result cannot be read, so the requested frame is reported.
  if (!settled) return WindowStageOutcome::resized(target);
  const double settledRatio = settled->width() / std::max(settled->height(), 1.0);
  // For a target of 1.5, a window settling at 1200 by 810 has 1.481 and is accepted; 1200 by 850
  // has 1.412 and is corrected.
  if (std::abs(settledRatio - *ratio) <= aspectRatioTolerance) return WindowStageOutcome::resized(target);

  // The window kept a size of its own; give it the ratio around the size it chose.
  const Rect visibleNow = window_stage::stageVisibleFrame(screens_, settled, source.windowFrame);
  const Rect corrected = window_stage::correctiveFrame(visibleNow, *settled, *ratio);
  if (windows_.setFrame(*window, corrected)) return WindowStageOutcome::resized(corrected);
  // A refused correction still counts as a resize, since the first request took effect; the frame
  // reported is the one the window settled on.
  return WindowStageOutcome::resized(*settled);
}

WindowStageOutcome WindowManagementManager::stageWindow(const SourceDefinition& source) {
  using enum WindowStageFailure;
  if (source.kind != SourceKind::windowCapture) return WindowStageOutcome::failed(notWindowSource);
  if (!windows_.isTrusted()) return WindowStageOutcome::failed(accessibilityNotTrusted);
  if (screens_.isAppFullScreen()) return WindowStageOutcome::failed(appIsFullScreen);
  if (!source.processID) return WindowStageOutcome::failed(missingProcessID);
  const auto window = window_finder::findWindow(windows_, source, *source.processID);
  if (!window) return WindowStageOutcome::failed(windowNotFound);

  // An unreadable window frame is passed on as empty and does not fail here; the target is missing
  // only when this application has no window.
  const auto target = window_stage::stageTargetFrame(screens_, windows_.frame(*window));
  if (!target) return WindowStageOutcome::failed(couldNotStage);
  if (!windows_.setFrame(*window, *target)) return WindowStageOutcome::failed(couldNotStage);
  return WindowStageOutcome::staged(*target);
}

}  // namespace vorna
