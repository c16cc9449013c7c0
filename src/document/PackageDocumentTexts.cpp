#include "document/PackageDocumentTexts.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "document/JsonTextWriter.hpp"
#include "document/TimelineAction.hpp"

namespace vorna {
namespace {

// Fewer actions than this per range are not worth a thread of their own.
constexpr std::size_t kActionsPerRange = 1024;

// Where the value of the top-level member `stand-in` starts in a document's text: a
// top-level member sits on a line of its own, indented by exactly one step (strings never
// hold a raw line break, so every line break is the printer's own).
std::size_t topLevelValueAt(std::string_view text, std::string_view standIn) {
  const std::size_t at = text.find(standIn);
  if (at == std::string::npos) throw json::EncodingError("The document has no place for its largest member.");
  return at + standIn.find(':') + 2;
}

// `text`, a document's text, as it reads when nested one level deep in another document:
// every line after the first indented by one more step.
void appendNested(std::string& out, std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    out.append(text.substr(start, end + 1 - start)).append("  ");
    start = end + 1;
  }
  out.append(text.substr(start));
}

// How one range of actions came out.
struct RangeOutcome {
  bool written = true;  // false: a string that is not UTF-8
  std::exception_ptr failure;
};

// Writes the actions' elements into `out` after its content, ranges on other threads into
// `rangeBuffers`, then joins them in order. False when a string is not UTF-8; a failure of
// an earlier range wins over anything a later one met, as if written in one pass.
bool appendActionElements(const std::vector<TimelineAction>& actions, std::string& out,
                          std::vector<std::string>& rangeBuffers) {
  const std::size_t count = actions.size();
  const std::size_t ranges = std::clamp<std::size_t>(count / kActionsPerRange, 1, rangeBuffers.size() + 1);
  const auto element = [&actions](std::size_t i) { return json::encodeValue(actions[i]); };
  const auto write = [&element](std::string& into, std::size_t begin, std::size_t end, RangeOutcome& outcome) {
    try {
      outcome.written = json::appendJsonArrayElementsText(into, begin, end, 2, element);
    } catch (...) {
      outcome.failure = std::current_exception();
    }
  };
  const auto bound = [&](std::size_t range) { return count * range / ranges; };
  std::vector<RangeOutcome> outcomes(ranges);
  {
    std::vector<std::jthread> writers;
    writers.reserve(ranges - 1);
    for (std::size_t r = 1; r < ranges; ++r) {
      std::string& buffer = rangeBuffers[r - 1];
      buffer.clear();
      try {
        writers.emplace_back(write, std::ref(buffer), bound(r), bound(r + 1), std::ref(outcomes[r]));
      } catch (const std::system_error&) {
        writers.emplace_back();  // no thread to be had: this range is written here, after the first
      }
    }
    write(out, bound(0), bound(1), outcomes[0]);
    for (std::size_t r = 1; r < ranges; ++r)
      if (!writers[r - 1].joinable()) write(rangeBuffers[r - 1], bound(r), bound(r + 1), outcomes[r]);
  }  // every writer joined
  for (std::size_t r = 0; r < ranges; ++r) {
    if (outcomes[r].failure) std::rethrow_exception(outcomes[r].failure);
    if (!outcomes[r].written) return false;
    if (r > 0) out.append(rangeBuffers[r - 1]);
  }
  return true;
}

}  // namespace

void writeTimelineDocumentText(const TimelineProject& timeline, std::string& out,
                               std::vector<std::string>& rangeBuffers) {
  if (timeline.actions.empty()) return json::dump(json::encodeValue(timeline), out);
  std::string outer;
  json::dump(json::encodeTimelineWithoutActions(timeline), outer);
  constexpr std::string_view kStandIn = "\n  \"actions\": []";
  const std::size_t valueAt = topLevelValueAt(outer, kStandIn);
  out.clear();
  // About 450 bytes per action in the usual mix; the buffer grows when more are needed.
  out.reserve(outer.size() + timeline.actions.size() * 512);
  out.append(outer, 0, valueAt).push_back('[');
  // A string that is not UTF-8: the whole tree is written, and nlohmann-json reports it.
  if (!appendActionElements(timeline.actions, out, rangeBuffers)) return json::dump(json::encodeValue(timeline), out);
  out.append("\n  ]").append(outer, valueAt + 2);
}

std::string timelineDocumentText(const TimelineProject& timeline) {
  std::string text;
  std::vector<std::string> rangeBuffers(std::max(1u, std::thread::hardware_concurrency()) - 1);
  writeTimelineDocumentText(timeline, text, rangeBuffers);
  return text;
}

void writeWorkspaceDocumentText(const WorkspaceAutosaveSnapshot& snapshot, json::Json metadata,
                                std::string_view timelineText, json::Json rawAssets, std::string& out,
                                std::string& shell) {
  json::dump(json::encodeWorkspaceAroundTimeline(snapshot, std::move(metadata), std::move(rawAssets)), shell);
  constexpr std::string_view kStandIn = "\n  \"timeline\": null";
  const std::size_t valueAt = topLevelValueAt(shell, kStandIn);
  out.clear();
  out.reserve(shell.size() + timelineText.size() + timelineText.size() / 8);
  out.append(shell, 0, valueAt);
  appendNested(out, timelineText);
  out.append(shell, valueAt + 4);
}

std::string workspaceDocumentText(const WorkspaceAutosaveSnapshot& snapshot, json::Json metadata,
                                  std::string_view timelineText, json::Json rawAssets) {
  std::string text;
  std::string shell;
  writeWorkspaceDocumentText(snapshot, std::move(metadata), timelineText, std::move(rawAssets), text, shell);
  return text;
}

}  // namespace vorna
