/*
 * Gives read access to the FFmpeg codec parameters and time base of one stream.
 */
#include "media/StreamParameters.hpp"

#include <algorithm>

#include "media/ffmpeg/Native.hpp"

namespace vorna {

StreamParameters::StreamParameters(std::shared_ptr<const Native> native) : native_(std::move(native)) {}
StreamParameters::~StreamParameters() = default;
// Copies share the one const `Native`, so copying costs a reference count and not a second set of
// codec data.
StreamParameters::StreamParameters(const StreamParameters&) = default;
StreamParameters& StreamParameters::operator=(const StreamParameters&) = default;

MediaRational StreamParameters::timeBase() const { return ff::fromAV(native_->timeBase); }

int StreamParameters::sampleRate() const {
  const AVCodecParameters* parameters = native_->parameters.get();
  // A negative rate is reported as 0, like one that is not stated.
  return parameters->codec_type == AVMEDIA_TYPE_AUDIO ? std::max(parameters->sample_rate, 0) : 0;
}

int StreamParameters::channelCount() const {
  const AVCodecParameters* parameters = native_->parameters.get();
  return parameters->codec_type == AVMEDIA_TYPE_AUDIO ? std::max(parameters->ch_layout.nb_channels, 0) : 0;
}

}  // namespace vorna
