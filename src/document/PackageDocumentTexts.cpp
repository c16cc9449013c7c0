#include "document/PackageDocumentTexts.hpp"

#include <utility>

#include "document/JsonTextWriter.hpp"
#include "document/TimelineAction.hpp"

namespace vorna {
namespace {

// Where the value of the top-level member `stand-in` starts in a document's text: a
// top-level member sits on a line of its own, indented by exactly one step (strings never
// hold a raw line break, so every line break is the printer's own).
std::size_t topLevelValueAt(const std::string& text, std::string_view standIn) {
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

}  // namespace

std::string timelineDocumentText(const TimelineProject& timeline) {
  if (timeline.actions.empty()) return json::encodeDocument(timeline);
  TimelineProject rest = timeline;
  rest.actions.clear();
  const std::string outer = json::encodeDocument(rest);
  constexpr std::string_view kStandIn = "\n  \"actions\": []";
  const std::size_t valueAt = topLevelValueAt(outer, kStandIn);
  std::string text;
  // About 450 bytes per action in the usual mix; the buffer grows when more are needed.
  text.reserve(outer.size() + timeline.actions.size() * 512);
  text.append(outer, 0, valueAt);
  const bool written = json::appendJsonArrayText(
      text, timeline.actions.size(), 2, [&timeline](std::size_t i) { return json::encodeValue(timeline.actions[i]); });
  // A string that is not UTF-8: the whole tree is written, and nlohmann-json reports it.
  if (!written) return json::encodeDocument(timeline);
  text.append(outer, valueAt + 2);
  return text;
}

std::string workspaceDocumentText(const WorkspaceAutosaveSnapshot& snapshot, json::Json metadata,
                                  std::string_view timelineText, json::Json rawAssets) {
  WorkspaceAutosaveSnapshot rest = snapshot;
  rest.timeline = TimelineProject();
  rest.rawAssets.clear();
  json::Json workspace = json::encodeValue(rest);
  workspace["metadata"] = std::move(metadata);
  workspace["timeline"] = nullptr;  // a stand-in, replaced by the timeline's text below
  workspace["rawAssets"] = std::move(rawAssets);
  const std::string outer = json::dump(workspace);
  constexpr std::string_view kStandIn = "\n  \"timeline\": null";
  const std::size_t valueAt = topLevelValueAt(outer, kStandIn);
  std::string text;
  text.reserve(outer.size() + timelineText.size() + timelineText.size() / 8);
  text.append(outer, 0, valueAt);
  appendNested(text, timelineText);
  text.append(outer, valueAt + 4);
  return text;
}

}  // namespace vorna
