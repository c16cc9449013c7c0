#include "capture/pipewire/PipeWireBufferPicture.hpp"

#include <spa/buffer/meta.h>

#include <algorithm>
#include <optional>

namespace vorna::pipewire {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

bool markedCorrupted(const spa_buffer& buffer) {
  const auto* header =
      static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
  return header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0;
}

// A part of a `width` x `height` picture.
struct Region {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The buffer's crop region, clipped to the picture; none without one (or with one that lies
// wholly outside the picture).
std::optional<Region> cropRegion(const spa_buffer& buffer, int width, int height) {
  const auto* crop = static_cast<const spa_meta_region*>(
      spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
  if (crop == nullptr || !spa_meta_region_is_valid(crop)) return std::nullopt;
  const std::int64_t left = std::clamp<std::int64_t>(crop->region.position.x, 0, width);
  const std::int64_t top = std::clamp<std::int64_t>(crop->region.position.y, 0, height);
  const std::int64_t right =
      std::clamp<std::int64_t>(std::int64_t{crop->region.position.x} + crop->region.size.width, 0, width);
  const std::int64_t bottom =
      std::clamp<std::int64_t>(std::int64_t{crop->region.position.y} + crop->region.size.height, 0, height);
  if (right <= left || bottom <= top) return std::nullopt;
  return Region{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                static_cast<int>(bottom - top)};
}

// GNOME's window streams paint the window into the top-left corner of a buffer the size of its
// monitor and clear the rest of the buffer to zero bytes. Their crop region is the size of the
// window's own buffer, which is the size it is painted at only where the window draws at the
// stream's scale: a window that draws at scale 1 (an X11 window through Xwayland, in the frame
// the shell draws) on a monitor with scaled framebuffers is painted at the stream's whole scale
// (2 at 1.5, and at 2), and the region holds only its top-left part. Such a picture goes on past
// the region: the region scaled by a whole factor shows content (any byte not zero) in both
// parts the factor adds (the part beside the smaller region and the part below it), and shows
// nothing past that. A part shows content where at least a quarter of a grid of samples in it
// is not zero, which the pointer drawn over the window's edge does not fill. The largest factor
// whose parts show content, up to the largest scale mutter gives a monitor, is taken where the
// buffer goes on past the picture it gives and shows nothing there; a region not at the corner,
// a picture that would fill the buffer, and a buffer with content all around (another
// producer's) keep the region as given.
constexpr int kLargestPaintScale = 4;
constexpr int kSamplesPerSide = 16;

// Whether `area` (inside the buffer) shows content at a quarter of a grid of samples or more.
bool showsContent(const std::uint8_t* origin, std::size_t stride, const Region& area) {
  int filled = 0;
  for (int row = 0; row < kSamplesPerSide; ++row) {
    const int y = area.y + (2 * row + 1) * area.height / (2 * kSamplesPerSide);
    for (int column = 0; column < kSamplesPerSide; ++column) {
      const int x = area.x + (2 * column + 1) * area.width / (2 * kSamplesPerSide);
      const std::uint8_t* pixel =
          origin + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * kBytesPerPixel;
      if ((pixel[0] | pixel[1] | pixel[2] | pixel[3]) != 0) ++filled;
    }
  }
  return filled * 4 >= kSamplesPerSide * kSamplesPerSide;
}

// The parts that `factor` adds to a region of `width` x `height` at the buffer's corner scaled
// by `factor - 1`, each where any of it lies inside the `bufferWidth` x `bufferHeight` buffer.
struct AddedParts {
  std::optional<Region> beside;
  std::optional<Region> below;
};
AddedParts addedParts(int width, int height, int factor, int bufferWidth, int bufferHeight) {
  const std::int64_t fromX = std::int64_t{width} * (factor - 1);
  const std::int64_t fromY = std::int64_t{height} * (factor - 1);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{width} * factor, bufferWidth);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{height} * factor, bufferHeight);
  const std::int64_t besideBottom = std::min<std::int64_t>(fromY, bufferHeight);
  AddedParts parts;
  if (fromX < right && besideBottom > 0) {
    parts.beside = Region{static_cast<int>(fromX), 0, static_cast<int>(right - fromX), static_cast<int>(besideBottom)};
  }
  if (fromY < bottom && right > 0) {
    parts.below = Region{0, static_cast<int>(fromY), static_cast<int>(right), static_cast<int>(bottom - fromY)};
  }
  return parts;
}

// `crop` scaled to the size its picture was painted at (see above), clipped to the buffer;
// `crop` itself where nothing shows that it was painted larger.
Region paintedRegion(const std::uint8_t* origin, std::size_t stride, int width, int height, const Region& crop) {
  if (crop.x != 0 || crop.y != 0) return crop;
  const auto shows = [&](const std::optional<Region>& part) { return part && showsContent(origin, stride, *part); };
  int factor = 1;
  while (factor < kLargestPaintScale) {
    const AddedParts added = addedParts(crop.width, crop.height, factor + 1, width, height);
    if (!shows(added.beside) || !shows(added.below)) break;
    ++factor;
  }
  if (factor == 1) return crop;
  // The picture ends there: the buffer goes on past it, and shows nothing there.
  const AddedParts past = addedParts(crop.width, crop.height, factor + 1, width, height);
  if ((!past.beside && !past.below) || shows(past.beside) || shows(past.below)) return crop;
  return Region{0, 0, static_cast<int>(std::min<std::int64_t>(std::int64_t{crop.width} * factor, width)),
                static_cast<int>(std::min<std::int64_t>(std::int64_t{crop.height} * factor, height))};
}

// GNOME's window streams (mutter 43) crop a window to its whole surface: with the invisible
// margins around it in which a client that draws its own title bar (a GTK app) draws its shadow,
// 26 pixels a side at scale 1. They carry the surface's alpha in the pixels' fourth byte, the
// shadow translucent and the window opaque. The window the user sees is the smallest rectangle
// that holds every row and every column of the region in which most samples are opaque (fourth
// byte 0xff): rounded corners, and the pointer drawn over a margin, fill no row or column. A
// region whose middle row is not so (a producer whose fourth byte is padding left at zero, or
// a translucent window) is kept as it is.
constexpr int kOpacitySamples = 64;

bool mostlyOpaque(const std::uint8_t* origin, std::size_t stride, int x, int y, int length, bool alongRow) {
  const int samples = std::min(kOpacitySamples, length);
  int opaque = 0;
  for (int i = 0; i < samples; ++i) {
    const int along = (2 * i + 1) * length / (2 * samples);
    const int px = alongRow ? x + along : x;
    const int py = alongRow ? y : y + along;
    if (origin[static_cast<std::size_t>(py) * stride + static_cast<std::size_t>(px) * kBytesPerPixel + 3] == 0xff) {
      ++opaque;
    }
  }
  return 2 * opaque > samples;
}

Region opaqueRegion(const std::uint8_t* origin, std::size_t stride, const Region& region) {
  const auto row = [&](int y) { return mostlyOpaque(origin, stride, region.x, y, region.width, true); };
  if (region.width < 2 || region.height < 2 || !row(region.y + region.height / 2)) return region;
  int top = region.y;
  while (!row(top)) ++top;
  int bottom = region.y + region.height - 1;
  while (!row(bottom)) --bottom;
  const int height = bottom - top + 1;
  const auto column = [&](int x) { return mostlyOpaque(origin, stride, x, top, height, false); };
  if (!column(region.x + region.width / 2)) return region;
  int left = region.x;
  while (!column(left)) ++left;
  int right = region.x + region.width - 1;
  while (!column(right)) --right;
  return Region{left, top, right - left + 1, height};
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

  const auto* origin = static_cast<const std::uint8_t*>(plane.data) + chunk->offset;
  const std::optional<Region> cropped = cropRegion(buffer, width, height);
  Region region = paintedRegion(origin, stride, width, height, cropped.value_or(Region{0, 0, width, height}));
  // Only a window is cropped out of its buffer; a display's buffer has no margins.
  if (cropped) region = opaqueRegion(origin, stride, region);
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
