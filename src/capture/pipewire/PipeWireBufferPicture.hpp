#pragma once

#include <spa/buffer/buffer.h>
#include <spa/param/video/raw.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "capture/ScreenContentPlacement.hpp"

namespace vorna::pipewire {

// The part of a buffer that shows the shared content, ready to be placed into a frame.
struct PipeWirePicture {
  const std::uint8_t* pixels = nullptr;  // the top-left pixel of the visible region
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  CapturedPixelOrder order = CapturedPixelOrder::bgrx;
};

// Why a buffer shows nothing. Compositors send such buffers in ordinary work: one with no
// data while they renegotiate a size, one marked corrupted when a copy failed; only the next
// good buffer shows the content.
enum class PipeWireBufferFault {
  empty,       // no bytes, or marked empty
  corrupted,   // marked corrupted, in its header or its chunk
  tooSmall,    // fewer bytes than the stride and height need, or past the memory's end
  unreadable,  // memory this reader cannot read (DMA-BUF), or a pixel format it does not know
};

// The pixel layouts read, as the byte order of a 32-bit pixel; nothing for any other format.
std::optional<CapturedPixelOrder> pipeWirePixelOrder(spa_video_format format);

// Reads one buffer of a raw video stream of `format`, by the type of its memory:
// - Shared memory (MemFd, MemPtr), mapped by the stream: the first plane's chunk says where
//   the picture lies; it must hold `stride * (height - 1) + width * 4` bytes within the
//   memory.
// - DMA-BUF: not read (the stream never asks for it); a mapping of linear buffers goes here.
// Metadata: a header or chunk marked corrupted spoils the buffer; a video crop region (a
// window inside a larger buffer) narrows the picture, clipped to the buffer, and is ignored
// when nothing of it lies inside. A region at the buffer's corner whose picture was painted at
// a whole multiple of its size (GNOME gives a window that draws at scale 1, such as an X11
// window, the region of its own size while it paints it at the monitor's scale) is taken at
// the size the buffer shows it at: the largest multiple, up to 4, whose added parts show
// content past the region, where the buffer's bytes are zero past that picture. Within a crop
// region, the margins around a window whose pixels carry its surface's alpha (GNOME's, whose
// region holds a client-drawn window's shadow) are left out: the picture is the part whose rows
// and columns are mostly opaque. A cursor carried as metadata would be read here too; the
// streams ask the portal for the cursor drawn into the picture instead.
std::variant<PipeWirePicture, PipeWireBufferFault> readPipeWirePicture(const spa_buffer& buffer,
                                                                       const spa_video_info_raw& format);

}  // namespace vorna::pipewire
