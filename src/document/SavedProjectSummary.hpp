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
  // length, a segment that ends before it starts), or why the package does not open (see
  // `opens`); empty when nothing is. Such a package is listed, never deleted.
  std::string problem;
  // False for a package that does not open (a document that does not decode, a file that
  // cannot be read, too little memory): `problem` says why, `name` is the package's id and the
  // rest is empty. It is listed so that it stays in sight and can be shown or deleted; it is
  // never opened or renamed, which would write over the documents that name its media.
  bool opens = true;

  friend bool operator==(const SavedProjectSummary&, const SavedProjectSummary&) = default;
};

}  // namespace vorna
