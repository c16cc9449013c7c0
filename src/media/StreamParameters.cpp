#include "media/StreamParameters.hpp"

#include "media/ffmpeg/Native.hpp"

namespace vorna {

StreamParameters::StreamParameters(std::shared_ptr<const Native> native) : native_(std::move(native)) {}
StreamParameters::~StreamParameters() = default;
StreamParameters::StreamParameters(const StreamParameters&) = default;
StreamParameters& StreamParameters::operator=(const StreamParameters&) = default;

MediaRational StreamParameters::timeBase() const { return ff::fromAV(native_->timeBase); }

}  // namespace vorna
