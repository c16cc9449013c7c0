#pragma once

#include <pipewire/pipewire.h>
#include <spa/param/video/raw.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorna::test {

// How a test pattern source sends its pictures: the ways real compositors do it.
enum class TestPatternMode {
  steady,             // a whole buffer every 33 ms
  stillAfterFirst,    // the picture at the start (three times, 33 ms apart), then nothing, as
                      // over a still screen: a compositor sends a frame only on a change
  cropped,            // each buffer larger than the picture by a magenta margin, with a video
                      // crop region on the picture, as a window cast sends its window
  faultyBuffers,      // of every five buffers one good; the others painted magenta with an
                      // empty chunk, a chunk too small for the stride and height, a chunk
                      // marked corrupted and a header marked corrupted
  bursts,             // 60 buffers a second for 0.3 s, then nothing for 0.3 s, and again
  dmaBufOnly,         // buffers offered only as DMA-BUF
  mandatoryModifier,  // formats offered only with a modifier that must be agreed
  silent,             // format and buffers agreed, then never a buffer, as a compositor that
                      // never renders the output it shares, or (until `sendPictures`) one that
                      // sends no picture of a window while it is not painted
};

// The mode of a name ("steady", "still", "cropped", "faulty", "bursts", "dmabuf", "modifier",
// "silent").
std::optional<TestPatternMode> testPatternModeNamed(std::string_view name);

// Where the picture lies in larger buffers, as GNOME shares a window: in a buffer of its
// monitor's size, with a video crop region on the window.
struct TestPatternPlacement {
  int bufferWidth = 0;
  int bufferHeight = 0;
  int x = 0;
  int y = 0;
};

// How a test pattern node is named and where its picture lies in its buffers.
struct TestPatternNode {
  std::optional<std::string> description;  // node.description; none: the node has none
  std::string name = "test-pattern";       // the stream's name, which PipeWire makes its media.name
  // None: the buffers are the picture's size (with the margin of `cropped`).
  std::optional<TestPatternPlacement> placement;
};

// A PipeWire video source that paints four vertical bars (red, green, blue, white, left to
// right) in one of the 32-bit RGB layouts, in shared-memory buffers, driven by its own timer
// as `mode` says: what a compositor's screen cast stream looks like to its reader. It offers
// header and video crop metadata, as compositors do; a reader gets them only when it asks.
// Lives on a PipeWire thread loop of its own; every method is called from one other thread.
class TestPatternSource {
 public:
  // Connects to the PipeWire daemon of the environment and publishes the node, named as `node`
  // says. `width` x `height` is the picture's size (the buffers of `cropped` and of a placement
  // are larger). Throws std::runtime_error when PipeWire cannot be reached or the node is not
  // published.
  TestPatternSource(const TestPatternNode& node, int width, int height, spa_video_format format,
                    TestPatternMode mode = TestPatternMode::steady);
  ~TestPatternSource();
  TestPatternSource(const TestPatternSource&) = delete;
  TestPatternSource& operator=(const TestPatternSource&) = delete;

  std::uint32_t nodeId() const { return nodeId_; }
  // Whether a reader is linked and the stream runs.
  bool streaming() const;
  // Offers the new size only, as a resized window does; the reader follows. With a placement
  // the buffers stay as they are and only the picture in them changes.
  void resize(int width, int height);
  // A silent source sends a whole buffer every 33 ms from now on, as a desktop sends a window's
  // pictures once the window is brought to the front and paints.
  void sendPictures();

 private:
  static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
  static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param);
  static void onProcess(void* data);
  static void onTimer(void* data, std::uint64_t expirations);
  void connectFormat();
  // Whether this timer tick sends a buffer.
  bool sendsOnTick();
  // The buffers' size, and the picture's rectangle in buffers of the negotiated size.
  std::pair<int, int> bufferSize() const;
  std::array<int, 4> pictureRect() const;  // x, y, width, height
  void paint(std::uint8_t* pixels, int stride, bool bars) const;

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_hook listener_{};
  spa_source* timer_ = nullptr;
  const spa_video_format format_;
  const TestPatternMode mode_;
  const std::optional<TestPatternPlacement> placement_;
  // Guarded by the thread loop's lock.
  int width_;
  int height_;
  int negotiatedWidth_ = 0;  // of the buffers
  int negotiatedHeight_ = 0;
  bool streaming_ = false;
  bool sendsPictures_ = false;  // a silent source woken by `sendPictures`
  std::int64_t ticks_ = 0;      // timer ticks since streaming started
  std::int64_t sent_ = 0;       // buffers sent
  std::uint32_t nodeId_ = SPA_ID_INVALID;
};

}  // namespace vorna::test
