/*
 * Finds the live window that a stored binding refers to, using its title first and its position
 * second. The focused and main windows are tried through a yes-or-no match, which costs a few
 * requests; only when both fail is the whole window list read and ranked. The ranking has no
 * distance limit, so a non-empty list yields some window even when none resembles the binding.
 */
#include "capture/WindowFinder.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "capture/CatalogText.hpp"

namespace vorna::window_finder {

namespace {

// Sum of the horizontal and vertical offsets, not the straight line: centres 200 apart across and
// 150 down give 350, which is beyond kMatchDistance.
double centreDistance(Rect a, Rect b) { return std::abs(a.midX() - b.midX()) + std::abs(a.midY() - b.midY()); }

// A non-empty title that contains the name or lies within it, ignoring case.
bool titlesOverlap(const std::string& title, const std::string& name) {
  return !title.empty() &&
         (catalog_text::containsIgnoringCase(title, name) || catalog_text::containsIgnoringCase(name, title));
}

}  // namespace

bool windowMatches(WindowControlService& service, ControlledWindow window, const SourceDefinition& source) {
  const std::string title = service.title(window).value_or("");
  if (title == source.displayName) return true;
  if (titlesOverlap(title, source.displayName)) return true;
  if (!source.windowFrame) return true;
  const auto frame = service.frame(window);
  // Without a readable frame there is nothing left to compare, so the window is turned down here,
  // whereas the list search below can still pick it.
  if (!frame) return false;
  return centreDistance(*frame, *source.windowFrame) < kMatchDistance;
}

std::optional<ControlledWindow> findWindow(WindowControlService& service, const SourceDefinition& source,
                                           std::int32_t processID) {
  if (const auto focused = service.focusedWindow(processID); focused && windowMatches(service, *focused, source)) {
    return focused;
  }
  if (const auto main = service.mainWindow(processID); main && windowMatches(service, *main, source)) return main;

  const auto windows = service.windows(processID);
  if (!windows || windows->empty()) return std::nullopt;

  std::vector<std::string> titles;
  titles.reserve(windows->size());
  for (const ControlledWindow window : *windows) titles.push_back(service.title(window).value_or(""));
  // A separate pass for exact titles lets an exact match late in the list win over a partial match
  // nearer the front.
  for (std::size_t i = 0; i < windows->size(); ++i) {
    if (titles[i] == source.displayName) return (*windows)[i];
  }
  for (std::size_t i = 0; i < windows->size(); ++i) {
    if (titlesOverlap(titles[i], source.displayName)) return (*windows)[i];
  }

  if (!source.windowFrame) return windows->front();
  std::optional<ControlledWindow> nearest;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (const ControlledWindow window : *windows) {
    const auto frame = service.frame(window);
    // An unreadable frame counts as the farthest finite distance, so such a window is still
    // chosen when no other is readable.
    const double distance = frame ? centreDistance(*frame, *source.windowFrame) : std::numeric_limits<double>::max();
    // The strict comparison keeps the earlier, more frontmost window when two are equally near.
    if (!nearest || distance < nearestDistance) {
      nearest = window;
      nearestDistance = distance;
    }
  }
  return nearest;
}

}  // namespace vorna::window_finder
