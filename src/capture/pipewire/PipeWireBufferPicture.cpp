#include "capture/pipewire/PipeWireBufferPicture.hpp"

#include <spa/buffer/meta.h>

#include <algorithm>

namespace vorna::pipewire {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

bool markedCorrupted(const spa_buffer& buffer) {
  const auto* header =
      static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
  return header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0;
}

// The region of a `width` x `height` picture that the buffer's crop metadata leaves visible:
// the whole picture without one (or with one that lies wholly outside it).
struct Region {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

Region visibleRegion(const spa_buffer& buffer, int width, int height) {
  const Region whole{0, 0, width, height};
  const auto* crop = static_cast<const spa_meta_region*>(
      spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
  if (crop == nullptr || !spa_meta_region_is_valid(crop)) return whole;
  const std::int64_t left = std::clamp<std::int64_t>(crop->region.position.x, 0, width);
  const std::int64_t top = std::clamp<std::int64_t>(crop->region.position.y, 0, height);
  const std::int64_t right =
      std::clamp<std::int64_t>(std::int64_t{crop->region.position.x} + crop->region.size.width, 0, width);
  const std::int64_t bottom =
      std::clamp<std::int64_t>(std::int64_t{crop->region.position.y} + crop->region.size.height, 0, height);
  if (right <= left || bottom <= top) return whole;
  return Region{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                static_cast<int>(bottom - top)};
}

std::variant<PipeWirePicture, PipeWireBufferFault> readSharedMemory(const spa_buffer& buffer, int width, int height,
                                                                    CapturedPixelOrder order) {
  const spa_data& plane = buffer.datas[0];
  const spa_chunk* chunk = plane.chunk;
  if (plane.data == nullptr || chunk == nullptr) return PipeWireBufferFault::unreadable;
  if ((chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) return PipeWireBufferFault::corrupted;
  if ((chunk->flags & SPA_CHUNK_FLAG_EMPTY) != 0 || chunk->size == 0) return PipeWireBufferFault::empty;
  if (chunk->stride < 0) return PipeWireBufferFault::unreadable;

  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
  const std::size_t stride = chunk->stride > 0 ? static_cast<std::size_t>(chunk->stride) : rowBytes;
  const std::size_t needed = stride * static_cast<std::size_t>(height - 1) + rowBytes;
  if (stride < rowBytes || chunk->size < needed ||
      std::size_t{chunk->offset} + std::size_t{chunk->size} > std::size_t{plane.maxsize}) {
    return PipeWireBufferFault::tooSmall;
  }

  const Region region = visibleRegion(buffer, width, height);
  const auto* origin = static_cast<const std::uint8_t*>(plane.data) + chunk->offset;
  return PipeWirePicture{
      .pixels =
          origin + static_cast<std::size_t>(region.y) * stride + static_cast<std::size_t>(region.x) * kBytesPerPixel,
      .width = region.width,
      .height = region.height,
      .stride = stride,
      .order = order,
  };
}

}  // namespace

std::optional<CapturedPixelOrder> pipeWirePixelOrder(spa_video_format format) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      return CapturedPixelOrder::bgrx;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      return CapturedPixelOrder::rgbx;
    default:
      return std::nullopt;
  }
}

std::variant<PipeWirePicture, PipeWireBufferFault> readPipeWirePicture(const spa_buffer& buffer,
                                                                       const spa_video_info_raw& format) {
  const auto order = pipeWirePixelOrder(format.format);
  const int width = static_cast<int>(format.size.width);
  const int height = static_cast<int>(format.size.height);
  if (!order || width < 1 || height < 1 || buffer.n_datas < 1 || buffer.datas == nullptr) {
    return PipeWireBufferFault::unreadable;
  }
  if (markedCorrupted(buffer)) return PipeWireBufferFault::corrupted;
  switch (buffer.datas[0].type) {
    case SPA_DATA_MemFd:
    case SPA_DATA_MemPtr:
      return readSharedMemory(buffer, width, height, *order);
    default:
      return PipeWireBufferFault::unreadable;
  }
}

}  // namespace vorna::pipewire
