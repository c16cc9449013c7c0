#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "document/SourceID.hpp"

namespace vorna {

// One live picture of a slot, as the workspace keeps and draws it. Two frames are equal when
// they belong to the same slot and carry the same image object (copies of one QImage), not
// when their pixels merely match.
struct LiveSourcePreviewFrame {
  SourceID sourceID = SourceID::source1;
  QImage image;

  friend bool operator==(const LiveSourcePreviewFrame& a, const LiveSourcePreviewFrame& b) {
    return a.sourceID == b.sourceID && a.image.cacheKey() == b.image.cacheKey();
  }
};

// The frame callback a slot's live picture is handed to, on the main thread.
using PreviewFrameHandler = std::function<void(SourceID, const QImage&)>;

// Told on the main thread when a running preview stops by itself (the window was closed, the
// display server went away), with the text to show in place of the picture. The slot has no
// preview afterwards; the next update of the previews tries it again.
using PreviewFailureHandler = std::function<void(SourceID, const std::string&)>;

// Told on the main thread when a running preview waits for its source (the desktop sends no
// picture of a window that other windows cover), with the text to show in place of the picture
// meanwhile. The preview goes on; its next picture ends the wait.
using PreviewNoticeHandler = std::function<void(SourceID, const std::string&)>;

}  // namespace vorna
