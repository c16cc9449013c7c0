/*
 * Plays a window system from memory, so that window staging can be tested without real windows.
 * Windows are scripted through add; the queries then answer from that script, and setFrame changes
 * it under the scripted limits while logging each request. The printer makes staging outcomes
 * readable in test failures.
 */
#include "ScriptedWindowing.hpp"

#include <algorithm>

namespace vorna {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// outcome. A failure returns early and prints its code in place of a frame.
void PrintTo(const WindowStageOutcome& outcome, std::ostream* os) {
  switch (outcome.kind) {
    case WindowStageOutcome::Kind::failed:
      *os << "failed(" << static_cast<int>(outcome.failure) << ")";
      return;
    case WindowStageOutcome::Kind::resized:
      *os << "resized";
      break;
    case WindowStageOutcome::Kind::staged:
      *os << "staged";
      break;
  }
  const Rect& f = outcome.frame;
  *os << "(" << f.x() << ", " << f.y() << ", " << f.width() << ", " << f.height() << ")";
}

namespace test {

// Adding an id twice overwrites its script but lists it twice in the order.
ControlledWindow ScriptedWindows::add(ControlledWindow id, std::optional<std::string> title, std::optional<Rect> frame,
                                      std::optional<Size> minimumSize, int refusesFromAttempt) {
  ScriptedWindow& window = windowsByID[id];
  window.title = std::move(title);
  window.frame = frame;
  window.minimumSize = minimumSize;
  window.refusesFromAttempt = refusesFromAttempt;
  order.push_back(id);
  return id;
}

std::optional<std::vector<ControlledWindow>> ScriptedWindows::windows(std::int32_t) {
  if (listFails) return std::nullopt;
  return order;
}

std::optional<std::string> ScriptedWindows::title(ControlledWindow window) {
  const auto it = windowsByID.find(window);
  return it == windowsByID.end() ? std::nullopt : it->second.title;
}

std::optional<Rect> ScriptedWindows::frame(ControlledWindow window) {
  const auto it = windowsByID.find(window);
  return it == windowsByID.end() ? std::nullopt : it->second.frame;
}

bool ScriptedWindows::setFrame(ControlledWindow window, Rect frame) {
  // Logged before any refusal, so the count below includes this request: with refusesFromAttempt
  // at 2, the first is taken and the second refused.
  requests.emplace_back(window, frame);
  const auto it = windowsByID.find(window);
  if (it == windowsByID.end()) return false;
  ScriptedWindow& w = it->second;
  if (w.refusesFrames) return false;
  const int attempt = static_cast<int>(
      std::count_if(requests.begin(), requests.end(), [&](const auto& request) { return request.first == window; }));
  if (w.refusesFromAttempt > 0 && attempt >= w.refusesFromAttempt) return false;
  if (w.frame && w.minimumSize) {
    frame.size.width = std::max(frame.width(), w.minimumSize->width);
    frame.size.height = std::max(frame.height(), w.minimumSize->height);
  }
  // A window with an unreadable frame accepts the request but stays unreadable.
  if (w.frame) w.frame = frame;
  return true;
}

}  // namespace test
}  // namespace vorna
