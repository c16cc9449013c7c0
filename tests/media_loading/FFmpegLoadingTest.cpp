// FFmpeg's libraries are loaded on the first call, not with the process: before it none of
// them is mapped; threads that make their first calls at once all get FFmpeg's answers
// (each waits for the one loading); the program's own types work through them after.

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "media/ffmpeg/FFmpegLoading.hpp"

namespace vorna::test {
namespace {

bool mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(library) != std::string::npos;
}

TEST(FFmpegLoadingTest, TheLibrariesAreLoadedByTheFirstCallsAndEveryCallerGetsItsAnswer) {
  ASSERT_FALSE(ff::librariesLoaded());
  for (const char* library : {"libavutil.so", "libavcodec.so", "libavformat.so", "libswscale.so", "libswresample.so"})
    EXPECT_FALSE(mapped(library)) << library;

  // Eight first calls at once, each with its own arguments in registers (two rationals
  // passed by value among them), and each answer its own.
  constexpr int kThreads = 8;
  std::array<std::int64_t, kThreads> rescaled{};
  std::array<std::string, kThreads> errors;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      rescaled[i] = av_rescale_q(1000 * (i + 1), AVRational{1, 1000}, AVRational{1, 90000 + i});
      std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
      av_strerror(AVERROR(ENOENT), text.data(), text.size());
      errors[i] = text.data();
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(rescaled[i], static_cast<std::int64_t>(90000 + i) * (i + 1)) << i;
    EXPECT_EQ(errors[i], "No such file or directory") << i;
  }
  EXPECT_TRUE(ff::librariesLoaded());
  EXPECT_TRUE(mapped("libavcodec.so"));
  EXPECT_TRUE(mapped("libavformat.so"));

  // The media library's own types go through the same entries.
  try {
    MediaDemuxer missing("/nonexistent/file.mp4");
    ADD_FAILURE() << "a missing file opened";
  } catch (const MediaError& error) {
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos) << error.what();
  }
  ff::loadLibraries();  // already loaded: returns at once
}

}  // namespace
}  // namespace vorna::test
