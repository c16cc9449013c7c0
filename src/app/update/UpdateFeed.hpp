#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "app/update/AppVersion.hpp"

namespace vorna {

// One release listed in the update feed. Vorna never downloads or runs anything: an offered
// update is a page that the user opens in the browser.
struct UpdateItem {
  QString version;  // display version, dot-separated numbers
  QString build;    // build number, shown beside the version
  QUrl page;        // https page where the release can be downloaded
  QString notes;    // release notes, plain text

  bool operator==(const UpdateItem&) const = default;
};

// The feed is a JSON document of this shape (the only one read; unknown keys are ignored):
//
//   { "items": [ { "version": "1.5", "build": "31",
//                  "page": "https://example.org/vorna/1.5", "notes": "What changed." } ] }
//
// Returns none when the bytes are not a JSON object with an "items" array. Items that are not
// objects, whose version does not parse, whose version or build is missing or blank, whose page
// is not an absolute https URL, or whose notes are not a string when given, are left out.
// Versions and builds are kept trimmed. Call only on bytes whose signature was verified.
std::optional<std::vector<UpdateItem>> parseUpdateFeed(const QByteArray& feed);

// The update to offer: the item with the highest version above both the running version and
// the version the user skipped (the first such item when two share it), or none.
std::optional<UpdateItem> selectUpdate(const std::vector<UpdateItem>& items, const AppVersion& running,
                                       const std::optional<AppVersion>& skipped);

}  // namespace vorna
