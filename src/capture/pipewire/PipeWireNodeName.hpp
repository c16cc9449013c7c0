#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vorna::pipewire {

// The name a desktop gave the video node it shares (`node.description`), read from the node's
// properties through the PipeWire remote a screen cast portal opened. `media.name` is not one:
// PipeWire fills it in with the stream's internal name, which every screen cast stream has.
//
// Takes `fd` (closed on every path). Blocks for at most `timeout`, so it runs off the main
// thread; any thread. Nothing when the node has no name, is gone, or PipeWire cannot be reached.
std::optional<std::string> readPipeWireNodeName(int fd, std::uint32_t nodeId, std::chrono::milliseconds timeout);

}  // namespace vorna::pipewire
