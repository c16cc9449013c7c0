#include "capture/pipewire/PipeWireVideoReader.hpp"

#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "capture/ScreenContentPlacement.hpp"
#include "media/MediaClock.hpp"

namespace vorna::pipewire {

namespace {

constexpr const char* kUnreachable = "Screen sharing cannot be reached.";
constexpr const char* kConnectionLost = "The connection to screen sharing was lost.";

// A frame that arrives up to this part of an interval early still counts as on time, so that
// a source running at exactly the configured rate is not halved by its jitter.
constexpr std::int64_t kEarlyFraction = 4;

const char* stoppedText(ScreenContentFilter::Kind kind) {
  return kind == ScreenContentFilter::Kind::window ? kScreenWindowClosedText : kScreenDisplayUnavailableText;
}

std::optional<CapturedPixelOrder> pixelOrder(spa_video_format format) {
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

// The formats offered, the configured size preferred and any size accepted.
const spa_pod* enumFormat(spa_pod_builder& builder, const ScreenStreamConfiguration& configuration) {
  spa_rectangle preferred{static_cast<std::uint32_t>(configuration.width),
                          static_cast<std::uint32_t>(configuration.height)};
  spa_rectangle smallest{1, 1};
  spa_rectangle largest{16384, 16384};
  spa_fraction rate{0, 1};
  spa_fraction fastest{1000, 1};
  spa_fraction slowest{0, 1};
  return static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx,
                             SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&preferred, &smallest, &largest),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate), SPA_FORMAT_VIDEO_maxFramerate,
      SPA_POD_CHOICE_RANGE_Fraction(&fastest, &slowest, &fastest)));
}

pw_stream_events streamEvents() {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  return events;
}

}  // namespace

PipeWireVideoReader::PipeWireVideoReader(int fd, std::uint32_t nodeId, ScreenContentFilter::Kind kind,
                                         const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers)
    : nodeId_(nodeId),
      kind_(kind),
      handlers_(std::move(handlers)),
      configuration_(configuration),
      pool_(std::make_unique<FrameBufferPool>(configuration.queueDepth)) {
  pw_init(nullptr, nullptr);
  loop_ = pw_loop_new(nullptr);
  if (loop_ != nullptr) context_ = pw_context_new(loop_, nullptr, 0);
  if (context_ == nullptr) {
    ::close(fd);
    throw ScreenCaptureStreamError(kUnreachable);
  }
  // From here on the context owns the descriptor, even when the connection fails.
  core_ = pw_context_connect_fd(context_, fd, nullptr, 0);
  if (core_ == nullptr) {
    pw_context_destroy(context_);
    pw_loop_destroy(loop_);
    throw ScreenCaptureStreamError(kUnreachable);
  }
  static const pw_core_events coreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = &PipeWireVideoReader::onCoreError;
    return events;
  }();
  pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
  static const pw_registry_events registryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global_remove = &PipeWireVideoReader::onGlobalRemoved;
    return events;
  }();
  registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
  pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);

  stream_ = pw_stream_new(core_, "vorna-screen",
                          pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                            PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  static const pw_stream_events events = [] {
    pw_stream_events e = streamEvents();
    e.state_changed = &PipeWireVideoReader::onStateChanged;
    e.param_changed = &PipeWireVideoReader::onParamChanged;
    e.process = &PipeWireVideoReader::onProcess;
    return e;
  }();
  std::array<std::uint8_t, 1024> buffer{};
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
  const spa_pod* params[] = {enumFormat(builder, configuration)};
  if (stream_ != nullptr) pw_stream_add_listener(stream_, &streamListener_, &events, this);
  if (stream_ == nullptr ||
      pw_stream_connect(stream_, PW_DIRECTION_INPUT, nodeId,
                        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params,
                        1) < 0) {
    release();
    throw ScreenCaptureStreamError(kUnreachable);
  }
  wakeEvent_ = pw_loop_add_event(
      loop_, [](void*, std::uint64_t) {}, nullptr);
}

PipeWireVideoReader::~PipeWireVideoReader() { release(); }

void PipeWireVideoReader::release() {
  if (stream_ != nullptr) {
    pw_stream_destroy(stream_);
    stream_ = nullptr;
  }
  if (registry_ != nullptr) {
    spa_hook_remove(&registryListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    registry_ = nullptr;
  }
  if (core_ != nullptr) {
    pw_core_disconnect(core_);
    core_ = nullptr;
  }
  if (wakeEvent_ != nullptr) {
    pw_loop_destroy_source(loop_, wakeEvent_);
    wakeEvent_ = nullptr;
  }
  if (context_ != nullptr) {
    pw_context_destroy(context_);
    context_ = nullptr;
  }
  if (loop_ != nullptr) {
    pw_loop_destroy(loop_);
    loop_ = nullptr;
  }
}

void PipeWireVideoReader::run(const std::stop_token& stopToken) {
  pw_loop_enter(loop_);
  while (!stopToken.stop_requested() && !finished_) {
    pw_loop_iterate(loop_, -1);
  }
  pw_loop_leave(loop_);
}

void PipeWireVideoReader::wake() { pw_loop_signal_event(loop_, wakeEvent_); }

void PipeWireVideoReader::setConfiguration(const ScreenStreamConfiguration& configuration) {
  std::lock_guard lock(lock_);
  pending_ = configuration;
}

void PipeWireVideoReader::stopWith(const std::string& message) {
  if (finished_) return;
  finished_ = true;
  if (handlers_.onStopped) handlers_.onStopped(message);
}

void PipeWireVideoReader::onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char*) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (state == PW_STREAM_STATE_ERROR) self->stopWith(kConnectionLost);
  // A stream that was linked and loses its link has lost its source.
  if (state == PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_UNCONNECTED) {
    self->stopWith(stoppedText(self->kind_));
  }
}

void PipeWireVideoReader::onCoreError(void* data, std::uint32_t id, int, int, const char*) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (id == PW_ID_CORE) self->stopWith(kConnectionLost);
}

void PipeWireVideoReader::onGlobalRemoved(void* data, std::uint32_t id) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (id == self->nodeId_) self->stopWith(stoppedText(self->kind_));
}

void PipeWireVideoReader::onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (id != SPA_PARAM_Format || param == nullptr) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  self->format_ = info;
  // Shared memory only: the pixels are read by the processor.
  std::array<std::uint8_t, 256> buffer{};
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
  const spa_pod* params[] = {static_cast<const spa_pod*>(
      spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
                                 SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))))};
  pw_stream_update_params(self->stream_, params, 1);
}

void PipeWireVideoReader::onProcess(void* data) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  // Only the newest waiting buffer is read; older ones go back at once.
  pw_buffer* newest = nullptr;
  while (pw_buffer* next = pw_stream_dequeue_buffer(self->stream_)) {
    if (newest != nullptr) pw_stream_queue_buffer(self->stream_, newest);
    newest = next;
  }
  if (newest == nullptr) return;
  self->deliver(*newest->buffer);
  pw_stream_queue_buffer(self->stream_, newest);
}

void PipeWireVideoReader::deliver(const spa_buffer& buffer) {
  {
    std::lock_guard lock(lock_);
    if (pending_) {
      if (pending_->queueDepth != configuration_.queueDepth) {
        pool_ = std::make_unique<FrameBufferPool>(pending_->queueDepth);
      }
      configuration_ = *pending_;
      pending_.reset();
    }
  }
  const std::int64_t now = MediaClock::nowMicroseconds();
  const std::int64_t interval = std::max<std::int64_t>(1, configuration_.minimumFrameIntervalMicroseconds);
  if (now < nextDue_ - interval / kEarlyFraction) return;

  if (buffer.n_datas < 1) return;
  const spa_data& plane = buffer.datas[0];
  const auto order = pixelOrder(format_.format);
  const int width = static_cast<int>(format_.size.width);
  const int height = static_cast<int>(format_.size.height);
  if (plane.data == nullptr || plane.chunk == nullptr || !order || width < 1 || height < 1) return;
  if ((plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) return;
  const std::size_t stride =
      plane.chunk->stride > 0 ? static_cast<std::size_t>(plane.chunk->stride) : static_cast<std::size_t>(width) * 4;
  const std::size_t offset = std::min<std::size_t>(plane.chunk->offset, plane.maxsize);
  if (stride < static_cast<std::size_t>(width) * 4 ||
      offset + stride * static_cast<std::size_t>(height) > plane.maxsize) {
    return;
  }

  const std::int64_t droppedBefore = pool_->droppedCount();
  std::optional<VideoFrame> image = pool_->acquire(configuration_.width, configuration_.height);
  dropped_ += pool_->droppedCount() - droppedBefore;
  if (!image) return;
  nextDue_ = std::max(nextDue_ + interval, now);

  ScreenFrame frame;
  frame.image = std::move(*image);
  frame.image.setTimestamp(now);
  const auto [placedWidth, placedHeight] = placeScreenContent(static_cast<const std::uint8_t*>(plane.data) + offset,
                                                              width, height, stride, *order, frame.image);
  frame.info.status = ScreenFrameStatus::complete;
  frame.info.scaleFactor = 1.0;
  frame.info.contentRect = Rect(0, 0, placedWidth, placedHeight);
  if (handlers_.onFrame) handlers_.onFrame(std::move(frame));
}

}  // namespace vorna::pipewire
