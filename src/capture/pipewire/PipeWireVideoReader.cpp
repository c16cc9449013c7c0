#include "capture/pipewire/PipeWireVideoReader.hpp"

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>
#include <variant>
#include <vector>

#include "capture/ScreenContentPlacement.hpp"
#include "capture/pipewire/PipeWireBufferPicture.hpp"
#include "capture/pipewire/PipeWireNodeShare.hpp"
#include "media/MediaClock.hpp"

namespace vorna::pipewire {

namespace {

constexpr const char* kUnreachable = "Screen sharing cannot be reached.";
constexpr const char* kConnectionLost = "The connection to screen sharing was lost.";
constexpr const char* kUnreadable = "Screen sharing sends the picture in a form that cannot be read.";

const char* stoppedText(ScreenContentFilter::Kind kind) {
  return kind == ScreenContentFilter::Kind::window ? kScreenWindowClosedText : kScreenDisplayUnavailableText;
}

const char* noPictureText(ScreenContentFilter::Kind kind) {
  return kind == ScreenContentFilter::Kind::window ? kScreenWindowSentNoPictureText : kScreenDisplaySentNoPictureText;
}

// `text` with PipeWire's own words about the failure, when it gave any.
std::string withDetail(const char* text, const char* detail) {
  if (detail == nullptr || *detail == '\0') return text;
  return std::string(text) + " (" + detail + ")";
}

// The formats offered, the configured size preferred and any size accepted. No modifier is
// offered: the pixels are read from shared memory.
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

// The buffers the reader takes (shared memory, read by the processor) and the metadata it
// reads: the header (its corrupted flag) and the video crop (a window inside a larger buffer).
// A producer gives metadata only to a reader that asks for it.
int bufferParams(spa_pod_builder& builder, std::array<const spa_pod*, 3>& params) {
  params[0] = static_cast<const spa_pod*>(
      spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
                                 SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
  return 3;
}

pw_stream_events streamEvents() {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  return events;
}

timespec monotonicTime(std::int64_t microseconds) {
  return timespec{static_cast<time_t>(microseconds / 1'000'000), static_cast<long>(microseconds % 1'000'000) * 1000};
}

}  // namespace

PipeWireVideoReader::PipeWireVideoReader(int fd, std::uint32_t nodeId, ScreenContentFilter::Kind kind,
                                         const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers,
                                         PipeWireStreamOptions options)
    : nodeId_(nodeId),
      kind_(kind),
      handlers_(std::move(handlers)),
      options_(std::move(options)),
      configuration_(configuration),
      pool_(std::make_unique<FrameBufferPool>(configuration.queueDepth)),
      pacer_(configuration.minimumFrameIntervalMicroseconds, configuration.frameTimeOrigin) {
  pw_init(nullptr, nullptr);
  loop_ = pw_loop_new(nullptr);
  if (loop_ != nullptr) context_ = pw_context_new(loop_, nullptr, 0);
  if (context_ == nullptr) {
    ::close(fd);
    if (loop_ != nullptr) pw_loop_destroy(loop_);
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
    e.add_buffer = &PipeWireVideoReader::onAddBuffer;
    e.remove_buffer = &PipeWireVideoReader::onRemoveBuffer;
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
  wakeEvent_ = pw_loop_add_event(loop_, &PipeWireVideoReader::onWake, this);
  paceTimer_ = pw_loop_add_timer(loop_, &PipeWireVideoReader::onPaceTimer, this);
  agreementTimer_ = pw_loop_add_timer(loop_, &PipeWireVideoReader::onAgreementTimeout, this);
  pictureTimer_ = pw_loop_add_timer(loop_, &PipeWireVideoReader::onPictureTimeout, this);
  armAgreementTimer();
  if (options_.share && wakeEvent_ != nullptr) waitTicket_ = options_.share->waitForPicture([this] { wake(); });
}

PipeWireVideoReader::~PipeWireVideoReader() { release(); }

void PipeWireVideoReader::release() {
  finished_ = true;
  // No wake-up comes from the share once this returns.
  if (waitTicket_) options_.share->stopWaiting(*std::exchange(waitTicket_, std::nullopt));
  disconnect();
  for (spa_source** source : {&wakeEvent_, &paceTimer_, &agreementTimer_, &pictureTimer_}) {
    if (*source != nullptr) {
      pw_loop_destroy_source(loop_, *source);
      *source = nullptr;
    }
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

void PipeWireVideoReader::disconnect() {
  if (stream_ != nullptr) {
    // Unhooked first: destroying the stream unlinks it, which is no news for anyone.
    spa_hook_remove(&streamListener_);
    held_ = nullptr;
    pw_stream_destroy(stream_);
    stream_ = nullptr;
  }
  if (registry_ != nullptr) {
    spa_hook_remove(&registryListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    registry_ = nullptr;
  }
  if (core_ != nullptr) {
    // The stream's end is sent before the connection closes: a connection shared with the
    // source's other readers (the grant's) stays open, and the daemon would keep the stream
    // linked, fed by the desktop, until the next reader on it said hello. Nothing is delivered
    // meanwhile (`finished_` is set).
    pw_loop_enter(loop_);
    pw_loop_iterate(loop_, 0);
    pw_loop_leave(loop_);
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
    core_ = nullptr;
  }
}

void PipeWireVideoReader::run(const std::stop_token& stopToken) {
  pw_loop_enter(loop_);
  adoptNodePicture();
  while (!stopToken.stop_requested() && !finished_) {
    pw_loop_iterate(loop_, -1);
  }
  pw_loop_leave(loop_);
  // Stopped, by itself or by its owner: the link to the desktop's stream goes now, not when the
  // owner gets to destroying the reader, so that the desktop feeds no reader that reads no more.
  // Nothing is delivered or told from here on. The loop stays for `wake`.
  finished_ = true;
  disconnect();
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

void PipeWireVideoReader::onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (state == PW_STREAM_STATE_ERROR) {
    self->stopWith(withDetail(self->buffersAgreed_ ? kConnectionLost : kUnreadable, error));
  }
  // A stream that was linked and loses its link has lost its source.
  if (state == PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_UNCONNECTED) {
    self->stopWith(self->lostNodeText());
  }
}

void PipeWireVideoReader::onCoreError(void* data, std::uint32_t id, int, int, const char* message) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (id == PW_ID_CORE) self->stopWith(withDetail(kConnectionLost, message));
}

void PipeWireVideoReader::onGlobalRemoved(void* data, std::uint32_t id) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (id == self->nodeId_) self->stopWith(self->lostNodeText());
}

void PipeWireVideoReader::onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (id != SPA_PARAM_Format || param == nullptr) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  // A buffer held from before holds the old format's picture.
  self->releaseHeld();
  self->format_ = info;
  self->buffersAgreed_ = false;
  self->armAgreementTimer();
  // Until a picture says otherwise, the source is the format's size.
  if (!self->sizeTold_.fromPicture) {
    self->tellSourceSize(
        PipeWireSourceSize{static_cast<int>(info.size.width), static_cast<int>(info.size.height), false});
  }
  std::array<std::uint8_t, 512> buffer{};
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer.data(), buffer.size());
  std::array<const spa_pod*, 3> params{};
  const int count = bufferParams(builder, params);
  pw_stream_update_params(self->stream_, params.data(), static_cast<std::uint32_t>(count));
}

void PipeWireVideoReader::onAddBuffer(void* data, pw_buffer*) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  pw_loop_update_timer(self->loop_, self->agreementTimer_, nullptr, nullptr, false);
  // The first picture is waited for from the first agreement on, once.
  if (!self->buffersAgreed_ && !self->pictureSeen_) {
    timespec bound =
        monotonicTime(std::chrono::duration_cast<std::chrono::microseconds>(self->options_.pictureBound).count());
    timespec never{0, 0};
    pw_loop_update_timer(self->loop_, self->pictureTimer_, &bound, &never, false);
  }
  self->buffersAgreed_ = true;
}

void PipeWireVideoReader::onRemoveBuffer(void* data, pw_buffer* buffer) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (buffer == self->held_) self->held_ = nullptr;
}

void PipeWireVideoReader::onAgreementTimeout(void* data, std::uint64_t) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (self->buffersAgreed_ || self->finished_) return;
  self->stopWith(kUnreadable);
  // The node is given up on only where none of its readers could read it: one reader held up
  // past the bound says nothing of the others.
  if (self->options_.share && !self->options_.share->pictureSeen()) self->options_.share->giveUp(kUnreadable);
}

void PipeWireVideoReader::onPictureTimeout(void* data, std::uint64_t) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  self->adoptNodePicture();
  if (self->pictureSeen_ || self->finished_) return;
  // Another reader of the node had a picture: the desktop sends, only not to a reader that
  // joined its running stream, and this one waits for the next.
  if (self->options_.share && self->options_.share->pictureSeen()) return;
  // A window is painted, and sent, once it is in view: the reader waits for it, and says how to
  // bring it. The window's source is not given up on: a take of it starts, and records from the
  // window's first picture.
  if (self->kind_ == ScreenContentFilter::Kind::window) {
    if (self->handlers_.onWaiting) self->handlers_.onWaiting(noPictureText(self->kind_));
    return;
  }
  self->stopWith(noPictureText(self->kind_));
  if (self->options_.share) self->options_.share->giveUp(noPictureText(self->kind_));
}

std::string PipeWireVideoReader::lostNodeText() const {
  // A node ended because another of its readers gave up on it went for that reader's reason.
  if (options_.share) {
    if (std::optional<std::string> reason = options_.share->givenUp()) return *reason;
  }
  return stoppedText(kind_);
}

void PipeWireVideoReader::onWake(void* data, std::uint64_t) {
  static_cast<PipeWireVideoReader*>(data)->adoptNodePicture();
}

void PipeWireVideoReader::adoptNodePicture() {
  if (pictureSeen_ || finished_ || !options_.share) return;
  const std::optional<ScreenFrame> picture = options_.share->lastPicture();
  if (!picture || picture->image.empty()) return;
  const VideoFrame& source = picture->image;
  // The content the other reader placed into its frame, in its pixels.
  const Rect content = picture->info.contentRect.value_or(Rect(0, 0, source.width(), source.height()));
  const int x = std::clamp(static_cast<int>(content.x()), 0, source.width() - 1);
  const int y = std::clamp(static_cast<int>(content.y()), 0, source.height() - 1);
  const int width = std::clamp(static_cast<int>(content.width()), 1, source.width() - x);
  const int height = std::clamp(static_cast<int>(content.height()), 1, source.height() - y);
  takePendingConfiguration();
  const std::int64_t droppedBefore = pool_->droppedCount();
  std::optional<VideoFrame> image = pool_->acquire(configuration_.width, configuration_.height);
  dropped_ += pool_->droppedCount() - droppedBefore;
  if (!image) return;
  const std::uint8_t* pixels = source.plane(0) + static_cast<std::ptrdiff_t>(y) * source.stride(0) + x * 4;
  const auto [placedWidth, placedHeight] = placeScreenContent(
      pixels, width, height, static_cast<std::size_t>(source.stride(0)), CapturedPixelOrder::bgrx, *image);
  ScreenFrame frame;
  frame.image = std::move(*image);
  frame.info.status = ScreenFrameStatus::complete;
  frame.info.scaleFactor = 1.0;
  frame.info.contentRect = Rect(0, 0, placedWidth, placedHeight);
  adopted_ = std::move(frame);
  pictureSeen_ = true;
  pw_loop_update_timer(loop_, pictureTimer_, nullptr, nullptr, false);
  // The picture stood before this reader came: it fills the slot of the frame time origin.
  const std::int64_t now = MediaClock::nowMicroseconds();
  pacer_.pictureArrived(std::min(now, configuration_.frameTimeOrigin.value_or(now)));
  armPaceTimer();
}

void PipeWireVideoReader::tellSourceSize(const PipeWireSourceSize& size) {
  if (size == sizeTold_ || size.width <= 0 || size.height <= 0) return;
  sizeTold_ = size;
  if (options_.share) options_.share->learnSize(size);
  if (options_.onSourceSize) options_.onSourceSize(size);
}

void PipeWireVideoReader::armAgreementTimer() {
  timespec bound =
      monotonicTime(std::chrono::duration_cast<std::chrono::microseconds>(options_.agreementBound).count());
  timespec never{0, 0};
  pw_loop_update_timer(loop_, agreementTimer_, &bound, &never, false);
}

void PipeWireVideoReader::onProcess(void* data) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  // Of the buffers waiting, the newest that shows something is kept; the rest go back at once.
  pw_buffer* newest = nullptr;
  PipeWireSourceSize newestSize;
  while (pw_buffer* next = pw_stream_dequeue_buffer(self->stream_)) {
    const auto read = readPipeWirePicture(*next->buffer, self->format_);
    const auto* picture = std::get_if<PipeWirePicture>(&read);
    if (picture == nullptr) {
      pw_stream_queue_buffer(self->stream_, next);
      continue;
    }
    if (newest != nullptr) pw_stream_queue_buffer(self->stream_, newest);
    newest = next;
    newestSize = PipeWireSourceSize{picture->width, picture->height, true};
  }
  if (newest == nullptr) return;
  if (!self->pictureSeen_) {
    self->pictureSeen_ = true;
    pw_loop_update_timer(self->loop_, self->pictureTimer_, nullptr, nullptr, false);
  }
  self->tellSourceSize(newestSize);
  self->takePendingConfiguration();
  const std::int64_t now = MediaClock::nowMicroseconds();
  // Slots that closed before this picture came go first, with the picture they waited for.
  self->deliverDue(now);
  self->releaseHeld();
  self->adopted_.reset();  // the reader's own picture replaces the node's
  self->held_ = newest;
  self->pacer_.pictureArrived(now);
  self->armPaceTimer();
}

void PipeWireVideoReader::onPaceTimer(void* data, std::uint64_t) {
  auto* self = static_cast<PipeWireVideoReader*>(data);
  if (self->finished_) return;
  self->takePendingConfiguration();
  self->deliverDue(MediaClock::nowMicroseconds());
  self->armPaceTimer();
}

void PipeWireVideoReader::deliverDue(std::int64_t now) {
  const std::vector<ScreenFramePacer::Delivery> slots = pacer_.due(now);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const ScreenFramePacer::Delivery& slot = slots[i];
    if (finished_) return;
    // After a long hold-up only the last slots get the last picture again: the consumers
    // (a writer's queue, a live picture made from each frame) would only drop the rest.
    if (!slot.newPicture && slots.size() - i > kCatchUpSlots) continue;
    // The held buffer is gone when the format changed meanwhile: the slot shows the last picture.
    if (slot.newPicture && held_ != nullptr) {
      pw_buffer* held = std::exchange(held_, nullptr);
      const bool delivered = deliver(*held->buffer, slot.timestamp);
      pw_stream_queue_buffer(stream_, held);
      if (delivered) continue;
    }
    if (slot.newPicture && adopted_) {
      ScreenFrame frame = *std::exchange(adopted_, std::nullopt);
      frame.image.setTimestamp(slot.timestamp);
      last_ = frame;
      if (handlers_.onFrame) handlers_.onFrame(std::move(frame));
      continue;
    }
    if (last_) deliverLastPictureAgain(slot.timestamp);
  }
}

void PipeWireVideoReader::armPaceTimer() {
  const std::optional<std::int64_t> due = pacer_.nextClose();
  if (!due) {
    pw_loop_update_timer(loop_, paceTimer_, nullptr, nullptr, false);
    return;
  }
  timespec at = monotonicTime(std::max<std::int64_t>(*due, 1));
  timespec never{0, 0};
  pw_loop_update_timer(loop_, paceTimer_, &at, &never, true);
}

void PipeWireVideoReader::releaseHeld() {
  if (held_ == nullptr) return;
  pw_stream_queue_buffer(stream_, std::exchange(held_, nullptr));
}

void PipeWireVideoReader::takePendingConfiguration() {
  std::lock_guard lock(lock_);
  if (!pending_) return;
  if (pending_->queueDepth != configuration_.queueDepth) {
    pool_ = std::make_unique<FrameBufferPool>(pending_->queueDepth);
  }
  configuration_ = *pending_;
  pending_.reset();
  pacer_.setInterval(configuration_.minimumFrameIntervalMicroseconds);
}

bool PipeWireVideoReader::deliver(const spa_buffer& buffer, std::int64_t timestamp) {
  const auto read = readPipeWirePicture(buffer, format_);
  const auto* picture = std::get_if<PipeWirePicture>(&read);
  if (picture == nullptr) return false;

  const std::int64_t droppedBefore = pool_->droppedCount();
  std::optional<VideoFrame> image = pool_->acquire(configuration_.width, configuration_.height);
  dropped_ += pool_->droppedCount() - droppedBefore;
  if (!image) return false;

  ScreenFrame frame;
  frame.image = std::move(*image);
  frame.image.setTimestamp(timestamp);
  const auto [placedWidth, placedHeight] = placeScreenContent(picture->pixels, picture->width, picture->height,
                                                              picture->stride, picture->order, frame.image);
  frame.info.status = ScreenFrameStatus::complete;
  frame.info.scaleFactor = 1.0;
  frame.info.contentRect = Rect(0, 0, placedWidth, placedHeight);
  last_ = frame;
  if (options_.share) options_.share->publish(frame);
  if (handlers_.onFrame) handlers_.onFrame(std::move(frame));
  return true;
}

void PipeWireVideoReader::deliverLastPictureAgain(std::int64_t timestamp) {
  ScreenFrame frame = *last_;
  frame.image.setTimestamp(timestamp);
  frame.info.repeated = true;
  if (handlers_.onFrame) handlers_.onFrame(std::move(frame));
}

}  // namespace vorna::pipewire
