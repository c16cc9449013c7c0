#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "capture/ScreenCaptureStream.hpp"
#include "capture/pipewire/PipeWireStreamOptions.hpp"

namespace vorna::pipewire {

// The size of what video node `nodeId` shows, in pixels, learnt by reading the node for a
// moment as a screen stream does: the size of its first readable picture (its crop region where
// it has one), else, when no picture comes within `bound` of the format's agreement, the size of
// the format agreed; nothing when not even a format is agreed within `bound` of connecting, or
// the node cannot be read. `kind` says which kind of source the node shows. The reader is not
// let go while the format and buffers are being agreed: GNOME Shell 43 sent no picture to any
// reader of its screen casts after one left at that point.
//
// The probe should have a connection of its own (`fd` not shared with another reader): it
// leaves the desktop's stream as it ends, so that the stream starts afresh for the reader after
// it, with the picture a desktop sends at a stream's start.
//
// Takes `fd` (closed on every path). Blocks for at most about twice `bound`, so it runs off
// the main thread; any thread.
std::optional<PipeWireSourceSize> probePipeWireSourceSize(int fd, std::uint32_t nodeId, ScreenContentFilter::Kind kind,
                                                          std::chrono::milliseconds bound);

}  // namespace vorna::pipewire
