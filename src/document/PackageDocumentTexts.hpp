#pragma once

// The texts of a package's largest documents, each exactly `json::encodeDocument` of its
// value, built so that a save encodes every part once and never holds the tree of a whole
// large timeline: the timeline's actions are written one by one (long lists in ranges on
// several threads, joined in order), and the workspace document nests the timeline text
// already written for timeline.json.
//
// The `write...` forms replace the content of the strings they are given and keep their
// capacity: a caller that keeps them from one save to the next writes into memory it has
// touched before, where fresh pages for megabytes of text cost more than writing it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/Json.hpp"
#include "document/TimelineProject.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// The text of timeline.json, into `out`. When the actions are many, ranges of them are
// written on up to `rangeBuffers.size()` extra threads, each into one of those buffers, while
// the calling thread writes the first range; the call returns when all are joined into
// `out`. A failure throws as `json::encodeDocument` would.
void writeTimelineDocumentText(const TimelineProject& timeline, std::string& out,
                               std::vector<std::string>& rangeBuffers);
std::string timelineDocumentText(const TimelineProject& timeline);

// The text of workspace.json, into `out`, given the trees of its metadata and raw assets and
// the text of its timeline, as encoded for their own documents. `shell` receives the text of
// everything around the timeline on the way.
void writeWorkspaceDocumentText(const WorkspaceAutosaveSnapshot& snapshot, json::Json metadata,
                                std::string_view timelineText, json::Json rawAssets, std::string& out,
                                std::string& shell);
std::string workspaceDocumentText(const WorkspaceAutosaveSnapshot& snapshot, json::Json metadata,
                                  std::string_view timelineText, json::Json rawAssets);

}  // namespace vorna
