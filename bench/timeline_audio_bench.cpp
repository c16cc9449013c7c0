// links: vorna_ui_timeline vorna_media
// The timeline's audio playback, on AAC files written for the run:
//  - MixBuffer: one 1,024-frame buffer of 8 overlapping pieces under 200 volume blocks, the
//    stream running on (time per buffer; the budget is the buffer's own 23 ms, goal well
//    under 1 ms).
//  - SeekOn500Pieces: a seek to a random time of a 500-piece timeline and the first buffer
//    after it, which opens the piece's file there (time per seek).
//  - Build500Pieces: one build attempt of a 500-piece plan: every file checked (time per
//    build).
//  - PlaybackCpu: the real output playing 8 overlapping pieces for 3 s into the default sound
//    output (silent when there is none): CPU seconds of the process per second of playback.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

#include "BenchScratchFolder.hpp"
#include "export/AudioPieceCheck.hpp"
#include "media/AudioFileWriter.hpp"
#include "ui/timeline/TimelineAudioComposition.hpp"
#include "ui/timeline/TimelineAudioOutput.hpp"

namespace vorna {
namespace {

constexpr int kRate = 44100;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "timeline_audio_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

void writeTone(const std::filesystem::path& path, double frequency, double seconds) {
  AudioFileWriter writer(MuxerSettings{.path = path, .container = "ipod"}, AudioEncoderSettings{});
  const auto total = static_cast<std::int64_t>(seconds * kRate);
  for (std::int64_t done = 0; done < total; done += 1024) {
    const auto count = static_cast<int>(std::min<std::int64_t>(1024, total - done));
    AudioSamples run(AudioFormat{kRate, 2, SampleFormat::f32}, count);
    for (int i = 0; i < count; ++i) {
      const auto v = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * frequency * double(done + i) / kRate));
      run.floats()[2 * i] = v;
      run.floats()[2 * i + 1] = v;
    }
    writer.write(run);
  }
  writer.finish();
}

// Files shared by the benchmarks of one run.
struct Files {
  bench::ScratchFolder folder;
  std::vector<std::filesystem::path> tones;
  Files() {
    for (int i = 0; i < 8; ++i) {
      tones.push_back(folder.path() / ("tone" + std::to_string(i) + ".m4a"));
      writeTone(tones.back(), 220.0 * (i + 1), 12);
    }
  }
};

Files& files() {
  static Files shared;
  return shared;
}

AudioPlaybackSegmentClip piece(const std::filesystem::path& file, double start, double duration, double mediaStart) {
  AudioPlaybackSegmentClip clip;
  clip.assetID = Uuid::random();
  clip.segmentID = Uuid::random();
  clip.url = file;
  clip.startTime = start;
  clip.duration = duration;
  clip.mediaStartTime = mediaStart;
  return clip;
}

TimelineAudioComposition built(const std::vector<AudioPlaybackSegmentClip>& pieces) {
  TimelineAudioCompositionBuild build(pieces);
  const std::atomic<bool> cancelled{false};
  build.attempt(checkAudioPiece, cancelled);
  return build.composition();
}

std::vector<AudioPlaybackSegmentClip> overlapping() {
  std::vector<AudioPlaybackSegmentClip> pieces;
  for (int i = 0; i < 8; ++i) pieces.push_back(piece(files().tones[i], 0.1 * i, 10, 0.5));
  return pieces;
}

AudioGainEnvelope manyBlocks() {
  std::vector<AudioVolumeBlock> blocks;
  for (int i = 0; i < 200; ++i) blocks.push_back({Uuid::random(), Uuid::random(), 0.05 * i, 0.05 * i + 0.04, 20.0 + i});
  return AudioGainEnvelope::fromVolumeBlocks(blocks);
}

void MixBuffer(benchmark::State& state) {
  const TimelineAudioComposition composition = built(overlapping());
  const std::unique_ptr<ExportAudioMix> mix = composition.makeMix(manyBlocks());
  for (auto _ : state) {
    AudioSamples run = mix->next(1024);
    if (!run.isValid()) {
      mix->seek(0);
      run = mix->next(1024);
    }
    benchmark::DoNotOptimize(run.floats());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(MixBuffer)->Unit(benchmark::kMicrosecond);

void SeekOn500Pieces(benchmark::State& state) {
  std::vector<AudioPlaybackSegmentClip> pieces;
  for (int i = 0; i < 500; ++i) pieces.push_back(piece(files().tones[i % 8], i * 1.0, 1.0, (i % 10) * 1.0));
  const TimelineAudioComposition composition = built(pieces);
  const std::unique_ptr<ExportAudioMix> mix = composition.makeMix(manyBlocks());
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int64_t> frames(0, std::int64_t(499) * kRate);
  for (auto _ : state) {
    mix->seek(frames(random));
    benchmark::DoNotOptimize(mix->next(1024).floats());
  }
}
BENCHMARK(SeekOn500Pieces)->Unit(benchmark::kMillisecond);

void Build500Pieces(benchmark::State& state) {
  std::vector<AudioPlaybackSegmentClip> pieces;
  for (int i = 0; i < 500; ++i) pieces.push_back(piece(files().tones[i % 8], i * 1.0, 1.0, (i % 10) * 1.0));
  for (auto _ : state) benchmark::DoNotOptimize(built(pieces).pieces.size());
}
BENCHMARK(Build500Pieces)->Unit(benchmark::kMillisecond);

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void PlaybackCpu(benchmark::State& state) {
  application();
  auto composition = std::make_shared<const TimelineAudioComposition>(built(overlapping()));
  for (auto _ : state) {
    TimelineAudioOutput output({});
    output.replaceItem(composition, manyBlocks());
    output.seek(0, true);
    const double before = processCpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    state.counters["cpu_per_second"] = (processCpuSeconds() - before) / wall.count();
    state.counters["sound_started"] = output.soundStartCount();
    state.SetIterationTime(wall.count());
  }
}
BENCHMARK(PlaybackCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vorna
