#pragma once

// The texts of a package's largest documents, each exactly `json::encodeDocument` of its
// value, built so that a save encodes every part once and never holds the tree of a whole
// large timeline: the timeline's actions are written one by one, and the workspace document
// nests the timeline text already written for timeline.json.

#include <string>
#include <string_view>

#include "document/Json.hpp"
#include "document/TimelineProject.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// The text of timeline.json.
std::string timelineDocumentText(const TimelineProject& timeline);

// The text of workspace.json, given the trees of its metadata and raw assets and the text of
// its timeline, as encoded for their own documents.
std::string workspaceDocumentText(const WorkspaceAutosaveSnapshot& snapshot, json::Json metadata,
                                  std::string_view timelineText, json::Json rawAssets);

}  // namespace vorna
