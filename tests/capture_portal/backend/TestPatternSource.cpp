/*
 * Publishes a PipeWire video source and feeds its reader a painted bar picture, misbehaving in the
 * way the chosen mode asks. The constructor starts a thread loop, connects a stream and waits
 * until the node has an id. A format agreed with the reader arrives in onParamChanged, which
 * records the buffer size and answers with buffer and metadata requirements. From then on onTimer
 * decides on each tick whether to trigger the stream, and onProcess fills one buffer. Callbacks
 * run on the loop's thread and share the size, tick and streaming fields with the public methods,
 * which take the loop's lock to touch them.
 */
#include "TestPatternSource.hpp"

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vorna::test {

namespace {

// Zeroed first, so callbacks that are not set stay null and PipeWire skips them. The constructor
// copies this and fills in its own three.
const pw_stream_events kEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  return events;
}();

// The bars' colours as red, green, blue.
constexpr std::array<std::array<std::uint8_t, 3>, 4> kBars{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
// What a reader must never show: the margin outside a crop region, and faulty buffers.
constexpr std::array<std::uint8_t, 3> kNeverShown{255, 0, 255};
// The margin around the picture in the buffers of `cropped`, on every side.
constexpr int kCropMargin = 24;
// A tiled layout's modifier (Intel X-tiling): never linear.
constexpr std::int64_t kTiledModifier = (std::int64_t{1} << 56) | 1;

// What the n-th buffer of `faultyBuffers` is.
enum class Fault { none, emptyChunk, shortChunk, corruptedChunk, corruptedHeader };
// The order of kCycle fixes which buffer is good: counts 0, 5, 10 are whole, count 3 has a
// corrupted chunk. `sent` counts up from 0, so the index stays within 0 to 4.
Fault faultOf(TestPatternMode mode, std::int64_t sent) {
  if (mode != TestPatternMode::faultyBuffers) return Fault::none;
  constexpr std::array<Fault, 5> kCycle{Fault::none, Fault::emptyChunk, Fault::shortChunk, Fault::corruptedChunk,
                                        Fault::corruptedHeader};
  return kCycle[static_cast<std::size_t>(sent % 5)];
}

}  // namespace

// The match is exact and case-sensitive; an unknown or empty name gives nullopt, leaving the
// caller to decide.
std::optional<TestPatternMode> testPatternModeNamed(std::string_view name) {
  struct Entry {
    std::string_view name;
    TestPatternMode mode;
  };
  constexpr std::array<Entry, 8> kModes{{{"steady", TestPatternMode::steady},
                                         {"still", TestPatternMode::stillAfterFirst},
                                         {"cropped", TestPatternMode::cropped},
                                         {"faulty", TestPatternMode::faultyBuffers},
                                         {"bursts", TestPatternMode::bursts},
                                         {"dmabuf", TestPatternMode::dmaBufOnly},
                                         {"modifier", TestPatternMode::mandatoryModifier},
                                         {"silent", TestPatternMode::silent}}};
  for (const Entry& entry : kModes) {
    if (entry.name == name) return entry.mode;
  }
  return std::nullopt;
}

TestPatternSource::TestPatternSource(const TestPatternNode& node, int width, int height, spa_video_format format,
                                     TestPatternMode mode)
    : format_(format), mode_(mode), placement_(node.placement), width_(width), height_(height) {
  pw_init(nullptr, nullptr);
  loop_ = pw_thread_loop_new("test-pattern", nullptr);
  context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
  if (context_ == nullptr || pw_thread_loop_start(loop_) < 0) throw std::runtime_error("no PipeWire loop");

  // The loop's thread is already running, so the objects below are made under its lock; otherwise
  // a callback could run while they are half set up.
  pw_thread_loop_lock(loop_);
  core_ = pw_context_connect(context_, nullptr, 0);
  if (core_ == nullptr) {
    pw_thread_loop_unlock(loop_);
    throw std::runtime_error("PipeWire cannot be reached");
  }
  // pw_stream_new takes ownership of these properties, so they are not freed here.
  pw_properties* properties =
      pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video", nullptr);
  if (node.description) pw_properties_set(properties, PW_KEY_NODE_DESCRIPTION, node.description->c_str());
  stream_ = pw_stream_new(core_, node.name.c_str(), properties);
  // Static because the stream keeps a pointer to the table instead of copying it; it must outlive
  // the listener. Instances can share it, since `this` travels as the callback data.
  static pw_stream_events events = [] {
    pw_stream_events e = kEvents;
    e.state_changed = &TestPatternSource::onStateChanged;
    e.param_changed = &TestPatternSource::onParamChanged;
    e.process = &TestPatternSource::onProcess;
    return e;
  }();
  // The listener goes in before connectFormat connects the stream, so that no state change is
  // missed.
  pw_stream_add_listener(stream_, &listener_, &events, this);
  connectFormat();
  timer_ = pw_loop_add_timer(pw_thread_loop_get_loop(loop_), &TestPatternSource::onTimer, this);
  timespec first{0, 1'000'000};
  // Bursts tick about 60 times a second, the other modes about 30. Ticks that come before a reader
  // streams do nothing, so the timer can be armed this early.
  timespec interval{0, mode_ == TestPatternMode::bursts ? 16'666'667 : 33'333'333};
  pw_loop_update_timer(pw_thread_loop_get_loop(loop_), timer_, &first, &interval, false);
  // Waiting releases the lock, which lets onStateChanged run, store the id and signal. The
  // condition is tested again after each wake-up because other state changes signal too; an error
  // state ends the wait without an id.
  while (nodeId_ == SPA_ID_INVALID && pw_stream_get_state(stream_, nullptr) != PW_STREAM_STATE_ERROR) {
    pw_thread_loop_wait(loop_);
  }
  const bool published = nodeId_ != SPA_ID_INVALID;
  pw_thread_loop_unlock(loop_);
  if (!published) throw std::runtime_error("the test pattern node was not published");
}

TestPatternSource::~TestPatternSource() {
  // The timer goes before the stream that its callback triggers, both under the lock so that no
  // callback is midway. The lock must be released before the loop is stopped, as stopping joins
  // the thread, which needs the lock to finish. The context goes before the loop it runs on.
  pw_thread_loop_lock(loop_);
  if (timer_ != nullptr) pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), timer_);
  if (stream_ != nullptr) pw_stream_destroy(stream_);
  if (core_ != nullptr) pw_core_disconnect(core_);
  pw_thread_loop_unlock(loop_);
  pw_thread_loop_stop(loop_);
  pw_context_destroy(context_);
  pw_thread_loop_destroy(loop_);
}

// The size to offer, not the one agreed. A 640x480 picture in `cropped` gives 688x528; a
// placement's size wins over the margin.
std::pair<int, int> TestPatternSource::bufferSize() const {
  if (placement_) return {placement_->bufferWidth, placement_->bufferHeight};
  const int margin = mode_ == TestPatternMode::cropped ? kCropMargin : 0;
  return {width_ + 2 * margin, height_ + 2 * margin};
}

// Works from the agreed size, since buffers of the old size can still come by after a resize. A
// placed picture is cut at the buffer's edges: 640 wide at x 1500 in a 1920 buffer leaves 420.
// Before any format is agreed a placement yields an empty rectangle.
std::array<int, 4> TestPatternSource::pictureRect() const {
  if (placement_) {
    const int x = std::min(placement_->x, negotiatedWidth_);
    const int y = std::min(placement_->y, negotiatedHeight_);
    return {x, y, std::min(width_, negotiatedWidth_ - x), std::min(height_, negotiatedHeight_ - y)};
  }
  const int margin = mode_ == TestPatternMode::cropped ? kCropMargin : 0;
  return {margin, margin, negotiatedWidth_ - 2 * margin, negotiatedHeight_ - 2 * margin};
}

void TestPatternSource::connectFormat() {
  // The pod is built in place here and `params` points into it, so the array has to live until the
  // connect or update call returns.
  std::array<std::uint8_t, 1024> buffer{};
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
  const auto [bufferWidth, bufferHeight] = bufferSize();
  spa_rectangle size{static_cast<std::uint32_t>(bufferWidth), static_cast<std::uint32_t>(bufferHeight)};
  // A rate of 0/1 means variable: pictures come when they come, and only the maximum rate is
  // stated.
  spa_fraction rate{0, 1};
  spa_fraction maxRate{30, 1};
  spa_pod_frame object{};
  spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  spa_pod_builder_add(&builder, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
                      SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format, SPA_POD_Id(format_), 0);
  // Written by hand between the two add calls because spa_pod_builder_add sets no flags on a
  // property, and this one needs them.
  if (mode_ == TestPatternMode::mandatoryModifier) {
    // As a compositor that shares only graphics memory offers it: the reader must agree on
    // one of the modifiers, which a reader of shared memory cannot.
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_modifier,
                         SPA_POD_PROP_FLAG_MANDATORY | SPA_POD_PROP_FLAG_DONT_FIXATE);
    spa_pod_frame choice{};
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Enum, 0);
    spa_pod_builder_long(&builder, kTiledModifier);
    // In an enum choice the first value is the default and the alternatives follow, so a single
    // modifier is written twice.
    spa_pod_builder_long(&builder, kTiledModifier);
    spa_pod_builder_pop(&builder, &choice);
  }
  spa_pod_builder_add(&builder, SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
                      SPA_POD_Fraction(&rate), SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_Fraction(&maxRate), 0);
  const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object))};
  // The constructor's call finds the stream unconnected and connects it; later calls from resize
  // only replace the offered format, which starts a new negotiation.
  if (pw_stream_get_state(stream_, nullptr) == PW_STREAM_STATE_UNCONNECTED) {
    // As the driver, the stream sets its own pace through pw_stream_trigger_process. Mapping the
    // buffers gives onProcess a pointer to paint through. Real-time processing is not requested,
    // so onProcess runs on the loop's thread and can use the guarded fields.
    pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
  } else {
    pw_stream_update_params(stream_, params, 1);
  }
}

bool TestPatternSource::streaming() const {
  pw_thread_loop_lock(loop_);
  const bool streaming = streaming_;
  pw_thread_loop_unlock(loop_);
  return streaming;
}

void TestPatternSource::resize(int width, int height) {
  pw_thread_loop_lock(loop_);
  width_ = width;
  height_ = height;
  // Only the offer changes here; the negotiated size follows in onParamChanged once the reader
  // agrees.
  connectFormat();
  pw_thread_loop_unlock(loop_);
}

void TestPatternSource::onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
  auto* self = static_cast<TestPatternSource*>(data);
  // The id is read once, at the first pause after connecting, and kept; nodeId() can therefore
  // read it without the lock after construction.
  if (state == PW_STREAM_STATE_PAUSED && self->nodeId_ == SPA_ID_INVALID) {
    self->nodeId_ = pw_stream_get_node_id(self->stream_);
  }
  // A compositor sends its picture when a reader starts the stream, as on a new size: a still
  // source sends it again to the next reader.
  if (state == PW_STREAM_STATE_STREAMING && !self->streaming_) self->ticks_ = 0;
  // Updated after the test above, which needs the old value to tell a fresh start from a repeated
  // state.
  self->streaming_ = state == PW_STREAM_STATE_STREAMING;
  pw_thread_loop_signal(self->loop_, false);
}

void TestPatternSource::onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
  auto* self = static_cast<TestPatternSource*>(data);
  // A null param means the format was cleared; the last agreed size is then kept.
  if (id != SPA_PARAM_Format || param == nullptr) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  self->negotiatedWidth_ = static_cast<int>(info.size.width);
  self->negotiatedHeight_ = static_cast<int>(info.size.height);
  self->ticks_ = 0;  // a new size is a change: a still source sends it
  const int stride = self->negotiatedWidth_ * 4;
  // The data types are a bit mask, one bit per type that the reader may choose from.
  const int dataTypes = self->mode_ == TestPatternMode::dmaBufOnly ? 1 << SPA_DATA_DmaBuf
                                                                   : (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr);
  std::array<std::uint8_t, 1024> buffer{};
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
  const spa_pod* params[] = {
      static_cast<const spa_pod*>(spa_pod_builder_add_object(
          &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
          SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
          SPA_POD_Int(stride * self->negotiatedHeight_), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
          SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(dataTypes))),
      static_cast<const spa_pod*>(spa_pod_builder_add_object(
          &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
          SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)))),
      static_cast<const spa_pod*>(spa_pod_builder_add_object(
          &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
          SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region)))),
  };
  pw_stream_update_params(self->stream_, params, 3);
}

void TestPatternSource::sendPictures() {
  pw_thread_loop_lock(loop_);
  sendsPictures_ = true;
  pw_thread_loop_unlock(loop_);
}

bool TestPatternSource::sendsOnTick() {
  // Counts ticks that send nothing as well, which is what lets a burst's pause come to an end.
  const std::int64_t tick = ticks_++;
  switch (mode_) {
    case TestPatternMode::stillAfterFirst:
      return tick < 3;
    case TestPatternMode::bursts:
      // Ticks 0 to 17 send, 18 to 35 rest, 36 sends again; 18 ticks of 16.7 ms make 0.3 s.
      return (tick / 18) % 2 == 0;
    case TestPatternMode::silent:
      return sendsPictures_;
    default:
      return true;
  }
}

void TestPatternSource::onTimer(void* data, std::uint64_t) {
  auto* self = static_cast<TestPatternSource*>(data);
  // The streaming test comes first so that ticks are counted only while a reader is there.
  // Triggering leads to onProcess.
  if (self->streaming_ && self->sendsOnTick()) pw_stream_trigger_process(self->stream_);
}

void TestPatternSource::onProcess(void* data) {
  auto* self = static_cast<TestPatternSource*>(data);
  pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream_);
  if (buffer == nullptr) return;
  spa_buffer& spaBuffer = *buffer->buffer;
  spa_data& plane = spaBuffer.datas[0];
  const int stride = self->negotiatedWidth_ * 4;
  const auto bytes = static_cast<std::uint32_t>(stride * self->negotiatedHeight_);
  // The fault is chosen by the count before this buffer and the header carries the count after it:
  // the first buffer is whole and has sequence 1. The count is not reset on a restart, so the
  // fault cycle carries on.
  const Fault fault = faultOf(self->mode_, self->sent_++);
  auto* header =
      static_cast<spa_meta_header*>(spa_buffer_find_meta_data(&spaBuffer, SPA_META_Header, sizeof(spa_meta_header)));
  if (header != nullptr) {
    header->flags = fault == Fault::corruptedHeader ? SPA_META_HEADER_FLAG_CORRUPTED : 0;
    header->seq = static_cast<std::uint64_t>(self->sent_);
  }
  if (auto* crop = static_cast<spa_meta_region*>(
          spa_buffer_find_meta_data(&spaBuffer, SPA_META_VideoCrop, sizeof(spa_meta_region)))) {
    const auto [x, y, width, height] = self->pictureRect();
    crop->region.position = spa_point{x, y};
    crop->region.size = spa_rectangle{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  }
  // An unmapped or too small buffer is not painted but still goes back to the stream with an empty
  // chunk, since a dequeued buffer that is never queued would be lost to the pool.
  if (plane.data != nullptr && plane.maxsize >= bytes) {
    self->paint(static_cast<std::uint8_t*>(plane.data), stride, fault == Fault::none);
    plane.chunk->offset = 0;
    plane.chunk->size = fault == Fault::emptyChunk ? 0 : fault == Fault::shortChunk ? bytes / 2 : bytes;
    plane.chunk->stride = stride;
    plane.chunk->flags = fault == Fault::corruptedChunk ? SPA_CHUNK_FLAG_CORRUPTED : SPA_CHUNK_FLAG_NONE;
  } else {
    plane.chunk->size = 0;
  }
  pw_stream_queue_buffer(self->stream_, buffer);
}

void TestPatternSource::paint(std::uint8_t* pixels, int stride, bool bars) const {
  // Other formats are written blue first. The fourth byte is padding or alpha; 255 makes it
  // opaque.
  const bool redFirst = format_ == SPA_VIDEO_FORMAT_RGBx || format_ == SPA_VIDEO_FORMAT_RGBA;
  const auto put = [redFirst](std::uint8_t* p, const std::array<std::uint8_t, 3>& rgb) {
    p[0] = redFirst ? rgb[0] : rgb[2];
    p[1] = rgb[1];
    p[2] = redFirst ? rgb[2] : rgb[0];
    p[3] = 255;
  };
  // Outside the picture (a margin, a placement's monitor) and in a faulty buffer: the colour
  // never to be shown. A row through the picture and a row outside it, copied to every row.
  const auto [left, top, width, height] = pictureRect();
  const auto rowBytes = static_cast<std::size_t>(negotiatedWidth_) * 4;
  std::vector<std::uint8_t> inside(rowBytes);
  std::vector<std::uint8_t> outside(rowBytes);
  for (int x = 0; x < negotiatedWidth_; ++x) {
    const bool shown = bars && x >= left && x < left + width;
    const auto at = static_cast<std::ptrdiff_t>(x) * 4;
    // With a width of 640, offset 159 gives 636 / 640 = 0 and offset 160 gives bar 1; the last,
    // 639, gives 3, so the index stays within kBars. An empty picture never divides by zero, as
    // `shown` is then false.
    put(inside.data() + at, shown ? kBars[static_cast<std::size_t>((x - left) * 4 / width)] : kNeverShown);
    put(outside.data() + at, kNeverShown);
  }
  for (int y = 0; y < negotiatedHeight_; ++y) {
    const bool shown = y >= top && y < top + height;
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride, (shown ? inside : outside).data(), rowBytes);
  }
}

}  // namespace vorna::test
