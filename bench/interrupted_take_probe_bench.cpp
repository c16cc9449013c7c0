// links: vorna_workspace
// What reopening a take cut off mid-recording costs: how long its files take to tell how far
// they play (`readTakeFile`, what the restore asks of every file of the take), and the
// parts of it, on a ten-minute take recorded as the recorders record it (H.264 veryfast, a key
// frame a second, fragmented; AAC cut into one-second fragments) with a small picture, the
// files then cut inside their last fragment as a killed process leaves them.
//  - Open: the demuxer's opening alone, with the decoding of the first packets (`streamInfo`)
//    and without (`indexOnly`). A fragmented file without its closing index has its
//    fragments' indexes read one after the other, to the end of the file.
//  - ReadTakeFile: the whole probe, the opening and the decoding of the last key-frame
//    interval.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "BenchScratchFolder.hpp"
#include "capture/RecordingMediaSettings.hpp"
#include "media/AudioFileWriter.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/Muxer.hpp"
#include "media/VideoFileWriter.hpp"
#include "media/VideoFrame.hpp"
#include "workspace/InterruptedTake.hpp"

namespace vorna {
namespace {

constexpr double kTakeSeconds = 600;

// Cuts the file halfway into the last tenth of it, as a writer killed mid-fragment leaves it.
void cutOff(const std::filesystem::path& file) {
  const std::uintmax_t size = std::filesystem::file_size(file);
  std::filesystem::resize_file(file, size - size / 20);
}

void recordPicture(const std::filesystem::path& path) {
  VideoEncoderSettings settings = recordingVideoSettings(recordingCanvas(72, 128));
  VideoFileWriter writer(MuxerSettings{.path = path, .container = "mp4", .fragmented = true}, settings);
  const int frames = static_cast<int>(kTakeSeconds * 30);
  VideoFrame frame(PixelFormat::yuv420p, settings.width, settings.height, 0);
  for (int i = 0; i < frames; ++i) {
    for (int plane = 0; plane < 3; ++plane) {
      const int width = plane == 0 ? settings.width : settings.width / 2;
      const int height = plane == 0 ? settings.height : settings.height / 2;
      for (int y = 0; y < height; ++y) {
        std::uint8_t* row = frame.plane(plane) + static_cast<std::ptrdiff_t>(y) * frame.stride(plane);
        for (int x = 0; x < width; ++x) row[x] = static_cast<std::uint8_t>((x + y * plane + 3 * i) & 0xff);
      }
    }
    writer.write(frame, static_cast<std::int64_t>(i) * 33'333);
  }
  writer.finish();
  cutOff(path);
}

void recordSound(const std::filesystem::path& path) {
  const AudioEncoderSettings settings = recordingAudioSettings();
  AudioFileWriter writer(MuxerSettings{.path = path, .container = "ipod", .fragmented = true}, settings);
  const AudioFormat format{.sampleRate = 44100, .channels = 2, .sampleFormat = SampleFormat::f32};
  constexpr int kRun = 4410;  // a tenth of a second
  const int runs = static_cast<int>(kTakeSeconds * 10);
  for (int r = 0; r < runs; ++r) {
    AudioSamples samples(format, kRun, static_cast<std::int64_t>(r) * 100'000);
    float* out = samples.floats();
    for (int i = 0; i < kRun; ++i) {
      const float value = 0.3F * static_cast<float>(std::sin(2 * 3.14159265 * 440 * (r * kRun + i) / 44100.0));
      out[2 * i] = value;
      out[2 * i + 1] = value;
    }
    writer.write(samples);
  }
  writer.finish();
  cutOff(path);
}

// The take, recorded once for every benchmark of the run.
struct Take {
  Take() {
    recordPicture(picture);
    recordSound(sound);
  }
  bench::ScratchFolder folder;
  std::filesystem::path picture = folder.path() / "display.mp4";
  std::filesystem::path sound = folder.path() / "microphone.m4a";
};

const Take& take() {
  static const Take recorded;
  return recorded;
}

const std::filesystem::path& fileOf(const benchmark::State& state) {
  return state.range(0) == 0 ? take().picture : take().sound;
}

void Open(benchmark::State& state) {
  const std::filesystem::path& file = fileOf(state);
  const auto reading = state.range(1) == 0 ? MediaDemuxer::Reading::streamInfo : MediaDemuxer::Reading::indexOnly;
  for (auto _ : state) {
    MediaDemuxer demuxer(file, reading);
    benchmark::DoNotOptimize(demuxer.firstStream(MediaStreamKind::audio));
  }
  state.SetLabel(std::string(state.range(0) == 0 ? "picture" : "sound") +
                 (state.range(1) == 0 ? ", stream info" : ", index only"));
}
BENCHMARK(Open)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadTakeFile(benchmark::State& state) {
  const std::filesystem::path& file = fileOf(state);
  TakeFileReading reading;
  for (auto _ : state) {
    reading = readTakeFile(file);
    benchmark::DoNotOptimize(reading);
  }
  state.SetLabel(state.range(0) == 0 ? "picture" : "sound");
  state.counters["plays_s"] = reading.outcome == TakeFileReading::Outcome::plays ? reading.length : -1;
}
BENCHMARK(ReadTakeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorna
