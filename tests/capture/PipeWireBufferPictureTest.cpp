// What a PipeWire buffer shows: the crop region checked against the buffer, a window's
// translucent margins left out, and the buffers that show nothing (empty, too small, corrupted, memory that is not
// mapped).
#include <gtest/gtest.h>
#include <spa/buffer/meta.h>

#include <algorithm>
#include <vector>

#include "capture/pipewire/PipeWireBufferPicture.hpp"

namespace vorna {
namespace {

using pipewire::PipeWireBufferFault;
using pipewire::PipeWirePicture;

constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr int kStride = kWidth * 4 + 16;

// One buffer as a stream hands it out, with what each case changes.
struct TestBuffer {
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(static_cast<std::size_t>(kStride) * kHeight + 64);
  spa_chunk chunk{0, static_cast<std::uint32_t>(kStride* kHeight), kStride, SPA_CHUNK_FLAG_NONE};
  spa_data data{};
  spa_meta_header header{};
  spa_meta_region crop{};
  std::vector<spa_meta> metas;
  spa_buffer buffer{};

  TestBuffer() {
    data.type = SPA_DATA_MemFd;
    data.maxsize = static_cast<std::uint32_t>(memory.size());
    data.data = memory.data();
    data.chunk = &chunk;
  }
  // Points the buffer at its parts; call after changing them.
  const spa_buffer& build(bool withHeader, bool withCrop) {
    metas.clear();
    if (withHeader) metas.push_back(spa_meta{SPA_META_Header, sizeof(header), &header});
    if (withCrop) metas.push_back(spa_meta{SPA_META_VideoCrop, sizeof(crop), &crop});
    buffer.n_metas = static_cast<std::uint32_t>(metas.size());
    buffer.metas = metas.data();
    buffer.n_datas = 1;
    buffer.datas = &data;
    return buffer;
  }
};

spa_video_info_raw format(spa_video_format pixels = SPA_VIDEO_FORMAT_BGRx) {
  spa_video_info_raw info{};
  info.format = pixels;
  info.size = spa_rectangle{kWidth, kHeight};
  return info;
}

TEST(PipeWireBufferPictureTest, TheCropRegionIsCheckedAgainstTheBuffer) {
  struct Case {
    const char* what;
    spa_region crop;
    int x, y, width, height;  // the picture's region in the buffer
  };
  const Case cases[] = {
      {"a window inside the buffer", {{4, 3}, {20, 10}}, 4, 3, 20, 10},
      {"a region past the right and bottom edges is clipped", {{30, 20}, {20, 20}}, 30, 20, 10, 10},
      {"a region before the left and top edges is clipped", {{-5, -5}, {10, 10}}, 0, 0, 5, 5},
      {"a region wholly outside is ignored", {{50, 40}, {10, 10}}, 0, 0, kWidth, kHeight},
      {"an empty region is ignored", {{4, 3}, {0, 10}}, 0, 0, kWidth, kHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBuffer test;
    test.chunk.offset = 32;
    test.crop.region = c.crop;
    const auto read = pipewire::readPipeWirePicture(test.build(true, true), format());
    const auto* picture = std::get_if<PipeWirePicture>(&read);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels, test.memory.data() + 32 + c.y * kStride + c.x * 4);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(picture->stride, static_cast<std::size_t>(kStride));
  }
}

// GNOME paints a window into the corner of a buffer the size of its monitor, zero bytes
// elsewhere, and gives the crop region as the size of the window's own buffer: a window that
// draws at scale 1 on a scaled monitor (an X11 window) is painted larger than its region says.
TEST(PipeWireBufferPictureTest, ARegionWhosePictureWasPaintedLargerIsTakenAtThePaintedSize) {
  struct Painted {
    int x, y, width, height;
  };
  struct Case {
    const char* what;
    spa_region crop;
    std::vector<Painted> painted;  // what holds content (bytes not zero); the rest is zero
    int x, y, width, height;       // the picture's region in the buffer
  };
  const Case cases[] = {
      {"a window painted at its region's size", {{0, 0}, {12, 9}}, {{0, 0, 12, 9}}, 0, 0, 12, 9},
      {"a window painted at twice its region's size", {{0, 0}, {12, 9}}, {{0, 0, 24, 18}}, 0, 0, 24, 18},
      {"a window painted at three times its region's size", {{0, 0}, {12, 9}}, {{0, 0, 36, 27}}, 0, 0, 36, 27},
      {"a region away from the corner", {{2, 1}, {10, 8}}, {{2, 1, 20, 16}}, 2, 1, 10, 8},
      {"content all around the region, as another producer may leave it",
       {{0, 0}, {12, 9}},
       {{0, 0, kWidth, kHeight}},
       0,
       0,
       12,
       9},
      {"a maximised window painted at twice its region's size, the buffer going on below it",
       {{0, 0}, {20, 13}},
       {{0, 0, kWidth, 26}},
       0,
       0,
       kWidth,
       26},
      {"a picture that would fill the buffer, nothing showing where it ends",
       {{0, 0}, {20, 15}},
       {{0, 0, kWidth, kHeight}},
       0,
       0,
       20,
       15},
      {"a pointer drawn over the region's corner", {{0, 0}, {16, 12}}, {{0, 0, 16, 12}, {12, 8, 6, 6}}, 0, 0, 16, 12},
      {"content beside the region but none below it", {{0, 0}, {12, 9}}, {{0, 0, 24, 9}}, 0, 0, 12, 9},
      {"content below the region but none beside it", {{0, 0}, {12, 9}}, {{0, 0, 12, 18}}, 0, 0, 12, 9},
      {"a region of the whole buffer", {{0, 0}, {kWidth, kHeight}}, {{0, 0, kWidth, kHeight}}, 0, 0, kWidth, kHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBuffer test;
    for (const Painted& area : c.painted) {
      for (int y = area.y; y < area.y + area.height; ++y) {
        std::fill_n(test.memory.begin() + y * kStride + area.x * 4, area.width * 4, std::uint8_t{0x80});
      }
    }
    test.crop.region = c.crop;
    const auto read = pipewire::readPipeWirePicture(test.build(true, true), format());
    const auto* picture = std::get_if<PipeWirePicture>(&read);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels, test.memory.data() + c.y * kStride + c.x * 4);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
  }
}

// GNOME crops a window that draws its own title bar (a GTK app's) to its whole surface, with the
// translucent margins in which it draws its shadow; the picture is the opaque window inside.
TEST(PipeWireBufferPictureTest, TheTranslucentMarginsAroundAWindowAreLeftOut) {
  struct Area {
    int x, y, width, height;
    std::uint8_t alpha;
  };
  struct Case {
    const char* what;
    std::vector<Area> painted;  // in order, over the crop region {2, 2, 30, 24} of alpha 0x30
    int x, y, width, height;    // the picture's region in the buffer
  };
  const Area window{6, 5, 22, 17, 0xff};
  const Case cases[] = {
      {"a window in its shadow's margins", {window}, 6, 5, 22, 17},
      {"a window with rounded corners",
       {window, {6, 5, 2, 2, 0x30}, {26, 5, 2, 2, 0x30}, {6, 20, 2, 2, 0x30}, {26, 20, 2, 2, 0x30}},
       6,
       5,
       22,
       17},
      {"a pointer drawn over a margin", {window, {3, 3, 3, 3, 0xff}, {28, 12, 3, 3, 0xff}}, 6, 5, 22, 17},
      {"a translucent window", {{6, 5, 22, 17, 0x80}}, 2, 2, 30, 24},
      {"pixels whose fourth byte is padding left at zero", {{2, 2, 30, 24, 0x00}}, 2, 2, 30, 24},
      {"a window with no margins", {{2, 2, 30, 24, 0xff}}, 2, 2, 30, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBuffer test;
    std::vector<Area> areas{{2, 2, 30, 24, 0x30}};
    areas.insert(areas.end(), c.painted.begin(), c.painted.end());
    for (const Area& area : areas) {
      for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
          std::uint8_t* pixel = test.memory.data() + y * kStride + x * 4;
          std::fill_n(pixel, 3, std::uint8_t{0x80});
          pixel[3] = area.alpha;
        }
      }
    }
    test.crop.region = spa_region{{2, 2}, {30, 24}};
    const auto read = pipewire::readPipeWirePicture(test.build(true, true), format(SPA_VIDEO_FORMAT_BGRA));
    const auto* picture = std::get_if<PipeWirePicture>(&read);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels, test.memory.data() + c.y * kStride + c.x * 4);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
  }
}

TEST(PipeWireBufferPictureTest, BuffersThatShowNothingAreTold) {
  struct Case {
    const char* what;
    void (*change)(TestBuffer&);
    PipeWireBufferFault fault;
  };
  const Case cases[] = {
      {"no bytes", [](TestBuffer& b) { b.chunk.size = 0; }, PipeWireBufferFault::empty},
      {"marked empty", [](TestBuffer& b) { b.chunk.flags = SPA_CHUNK_FLAG_EMPTY; }, PipeWireBufferFault::empty},
      {"a chunk marked corrupted", [](TestBuffer& b) { b.chunk.flags = SPA_CHUNK_FLAG_CORRUPTED; },
       PipeWireBufferFault::corrupted},
      {"a header marked corrupted", [](TestBuffer& b) { b.header.flags = SPA_META_HEADER_FLAG_CORRUPTED; },
       PipeWireBufferFault::corrupted},
      {"fewer bytes than the stride and height need",
       [](TestBuffer& b) { b.chunk.size = kStride * (kHeight - 1) + kWidth * 4 - 1; }, PipeWireBufferFault::tooSmall},
      {"a stride narrower than a row", [](TestBuffer& b) { b.chunk.stride = kWidth * 4 - 4; },
       PipeWireBufferFault::tooSmall},
      {"a chunk that runs past the memory's end", [](TestBuffer& b) { b.chunk.offset = 65; },
       PipeWireBufferFault::tooSmall},
      {"DMA-BUF memory", [](TestBuffer& b) { b.data.type = SPA_DATA_DmaBuf; }, PipeWireBufferFault::unreadable},
      {"memory that is not mapped", [](TestBuffer& b) { b.data.data = nullptr; }, PipeWireBufferFault::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBuffer test;
    c.change(test);
    const auto read = pipewire::readPipeWirePicture(test.build(true, false), format());
    ASSERT_TRUE(std::holds_alternative<PipeWireBufferFault>(read));
    EXPECT_EQ(std::get<PipeWireBufferFault>(read), c.fault);
  }
  // The last row needs no padding; a format this reader does not know is not read.
  TestBuffer exact;
  exact.chunk.size = kStride * (kHeight - 1) + kWidth * 4;
  EXPECT_TRUE(
      std::holds_alternative<PipeWirePicture>(pipewire::readPipeWirePicture(exact.build(false, false), format())));
  EXPECT_EQ(std::get<PipeWireBufferFault>(
                pipewire::readPipeWirePicture(exact.build(false, false), format(SPA_VIDEO_FORMAT_NV12))),
            PipeWireBufferFault::unreadable);
}

}  // namespace
}  // namespace vorna
