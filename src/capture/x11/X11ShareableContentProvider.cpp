/*
 * Reads the shareable content over one cached connection, which is checked, opened if need be and
 * read under the same lock, so a long read on one thread holds up callers on the others.
 */
#include "capture/x11/X11ShareableContentProvider.hpp"

#include <utility>

#include "capture/x11/ShareableContentReader.hpp"
#include "capture/x11/XcbConnection.hpp"

namespace vorna::x11 {

X11ShareableContentProvider::X11ShareableContentProvider(std::optional<std::string> displayName)
    : displayName_(std::move(displayName)) {}

X11ShareableContentProvider::~X11ShareableContentProvider() = default;

std::optional<ShareableContent> X11ShareableContentProvider::currentContent() {
  std::lock_guard held(lock_);
  if (connection_ && !connection_->isUsable()) connection_.reset();
  if (!connection_) connection_ = XcbConnection::open(displayName_);
  if (!connection_) return std::nullopt;
  auto content = readShareableContent(*connection_, connection_->root());
  // A failed read gives up the connection too: the next call starts afresh.
  if (!content) connection_.reset();
  return content;
}

}  // namespace vorna::x11
