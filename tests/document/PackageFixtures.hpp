#pragma once

// Snapshots and package helpers shared by the storage and library tests.

#include <filesystem>
#include <string>
#include <vector>

#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna::test {

// A snapshot with recorded content (one closed segment, a raw and an audio asset) and
// every workspace field away from its default. Dates are whole seconds.
WorkspaceAutosaveSnapshot recordedSnapshot(const std::string& name, Date updatedAt);

// A snapshot whose timeline holds nothing recorded.
WorkspaceAutosaveSnapshot emptySnapshot(const std::string& name, Date updatedAt, bool needsRecovery = false);

// A timeline with every kind of element and every optional field both set and unset: segment
// 11111111-… closed, 22222222-… open and cut from the first. Dates are whole seconds, as a
// document keeps them.
TimelineProject fullTimeline();

// The names of the hidden entries of a folder (left-over temporary files).
std::vector<std::string> hiddenEntries(const std::filesystem::path& folder);

// The names of a folder's entries, sorted.
std::vector<std::string> entryNames(const std::filesystem::path& folder);

// `document` (a JSON object) with one more member whose number lies beyond the range of a
// double: still well-formed JSON, but no reader can hold the value.
std::string withNumberOutOfRange(const std::string& document);

}  // namespace vorna::test
