#pragma once

#include <string>

#include "document/Date.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// One row of the project list. Never persisted.
struct SavedProjectSummary {
  std::string id;              // the package folder's name without ".vorna"
  Uuid projectID;              // the metadata's `id`
  std::string name;            // the metadata's `projectName`
  Date updatedAt;              // the metadata's `updatedAt`
  double duration = 0;         // the timeline's duration, seconds
  bool needsRecovery = false;  // from the recovery record; false without one
  // Raw recording assets whose file is not in the package (or whose path is refused by
  // `ProjectPackagePaths::resolve`); microphone files are not counted.
  int missingAssetCount = 0;
  // What is wrong with the timeline's values, in one short sentence for the user (a negative
  // length, a segment that ends before it starts); empty when nothing is. Such a package is
  // listed, never deleted.
  std::string problem;

  friend bool operator==(const SavedProjectSummary&, const SavedProjectSummary&) = default;
};

}  // namespace vorna
