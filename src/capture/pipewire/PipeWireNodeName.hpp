#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vorna::pipewire {

// What the properties of a shared video node say it shows.
struct PipeWireNodeNames {
  // The name the desktop gave the node (`node.description`), where it gave one that is not blank.
  std::optional<std::string> description;
  // What KWin names its screen cast streams after (their `media.name` is "kwin-screencast-"
  // and this): a window's application id ("org.kde.dolphin"), an output's connector ("DP-1").
  // Other desktops' `media.name` is only the stream's internal name, which every screen cast
  // stream of theirs has, and says nothing.
  std::optional<std::string> castSubject;

  friend bool operator==(const PipeWireNodeNames&, const PipeWireNodeNames&) = default;
};

// The names of `media.name` and `node.description`, as `PipeWireNodeNames` reads them.
PipeWireNodeNames pipeWireNodeNames(const char* mediaName, const char* description);

// The names of the video node a desktop shares, read from the node's properties through the
// PipeWire remote a screen cast portal opened.
//
// Takes `fd` (closed on every path). Blocks for at most `timeout`, so it runs off the main
// thread; any thread. No names when the node has none, is gone, or PipeWire cannot be reached.
PipeWireNodeNames readPipeWireNodeNames(int fd, std::uint32_t nodeId, std::chrono::milliseconds timeout);

}  // namespace vorna::pipewire
