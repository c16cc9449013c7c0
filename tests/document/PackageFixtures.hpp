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

// The names of the hidden entries of a folder (left-over temporary files).
std::vector<std::string> hiddenEntries(const std::filesystem::path& folder);

// The names of a folder's entries, sorted.
std::vector<std::string> entryNames(const std::filesystem::path& folder);

}  // namespace vorna::test
