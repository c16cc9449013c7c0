/*
 * Answers each question about a compressed packet straight from the FFmpeg packet behind one
 * owning pointer, so a moved-from object must not be queried.
 */
#include "media/EncodedPacket.hpp"

#include "media/ffmpeg/Native.hpp"

namespace vorna {

EncodedPacket::EncodedPacket(std::unique_ptr<Native> native) : native_(std::move(native)) {}
// Defaulted here, where Native is a complete type, because unique_ptr must see it whole to delete
// it.
EncodedPacket::~EncodedPacket() = default;
EncodedPacket::EncodedPacket(EncodedPacket&&) noexcept = default;
EncodedPacket& EncodedPacket::operator=(EncodedPacket&&) noexcept = default;

// Counted in timeBase() units; FFmpeg uses AV_NOPTS_VALUE for an unknown time.
std::int64_t EncodedPacket::pts() const { return native_->packet->pts; }
std::int64_t EncodedPacket::dts() const { return native_->packet->dts; }
std::int64_t EncodedPacket::duration() const { return native_->packet->duration; }
void EncodedPacket::setDuration(std::int64_t duration) { native_->packet->duration = duration; }
MediaRational EncodedPacket::timeBase() const { return ff::fromAV(native_->timeBase); }
bool EncodedPacket::isKeyFrame() const { return (native_->packet->flags & AV_PKT_FLAG_KEY) != 0; }
int EncodedPacket::size() const { return native_->packet->size; }
const std::uint8_t* EncodedPacket::data() const { return native_->packet->data; }

}  // namespace vorna
