#include "capture/AudioSampleBufferAssetWriter.hpp"

#include "capture/RecordingMediaSettings.hpp"
#include "media/AudioFileWriter.hpp"

namespace vorna {

AudioSampleBufferAssetWriter::AudioSampleBufferAssetWriter(std::filesystem::path outputPath, FailureHandler onFailure)
    : outputPath_(std::move(outputPath)), onFailure_(std::move(onFailure)), result_(done_.get_future().share()) {}

AudioSampleBufferAssetWriter::~AudioSampleBufferAssetWriter() { finish(); }

void AudioSampleBufferAssetWriter::append(const AudioSamples& samples) {
  {
    std::lock_guard guard(lock_);
    if (isFinishing_ || !samples.isValid()) return;
    try {
      if (!file_) {
        file_ = std::make_unique<AudioFileWriter>(MuxerSettings{.path = outputPath_,
                                                                .container = containerName(AssetFileType::appleM4A),
                                                                .replaceExisting = false,
                                                                .fastStart = false},
                                                  recordingAudioSettings());
        firstTimestamp_ = samples.timestamp();
      }
      file_->write(samples);
      return;
    } catch (const std::exception&) {
      // Dead from now on. A file that holds samples stays where it is.
      isFinishing_ = true;
      file_.reset();
      done_.set_value(WriterFinishStatus::failed);
    }
  }
  if (onFailure_) onFailure_(CaptureRecordingError::audioOutputRejected());
}

std::shared_future<WriterFinishStatus> AudioSampleBufferAssetWriter::finish() {
  std::unique_ptr<AudioFileWriter> file;
  {
    std::lock_guard guard(lock_);
    if (isFinishing_) return result_;
    isFinishing_ = true;
    file = std::move(file_);
  }
  if (!file) {
    done_.set_value(WriterFinishStatus::noFile);
    return result_;
  }
  try {
    file->finish();
  } catch (const std::exception&) {
    done_.set_value(WriterFinishStatus::failed);
    if (onFailure_) onFailure_(CaptureRecordingError::audioOutputRejected());
    return result_;
  }
  done_.set_value(WriterFinishStatus::complete);
  return result_;
}

std::optional<std::int64_t> AudioSampleBufferAssetWriter::startTimestamp() const {
  std::lock_guard guard(lock_);
  return firstTimestamp_;
}

}  // namespace vorna
