#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "media/AudioDecoder.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "media/VideoFileWriter.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// The texts of the media layer's errors: each names its step and its file, and carries the
// system's reason both in the message and as the cause a user-facing text is made from; a
// failure of the system's (a file that is not there) carries its error code too, one that the
// file's contents caused does not.
class MediaErrorTextTest : public test::TempDirTest {};

TEST_F(MediaErrorTextTest, EachFailureNamesItsStepAndCarriesTheReason) {
  const auto damaged = dir / "audio-damaged.m4a";
  std::ofstream(damaged, std::ios::binary) << std::string(4096, '\x5a');
  const auto truncated = dir / "truncated.mp4";
  test::VideoSpec video;
  video.seconds = 0.2;
  test::writeTestVideo(truncated, video);
  std::filesystem::resize_file(truncated, 64);
  const auto plainFile = dir / "plain";
  std::ofstream(plainFile) << "x";

  struct Case {
    const char* what;
    std::function<void()> fail;
    std::string step;
    std::string cause;
    std::error_code systemError;
  };
  const Case cases[] = {
      {"a damaged microphone file",
       [&] {
         AudioDecoder(damaged, {44100, 2, SampleFormat::f32});
       },
       "open " + damaged.string(),
       "Invalid data found when processing input",
       {}},
      {"a video cut short in its header",
       [&] { MediaDemuxer{truncated}; },
       "open " + truncated.string(),
       "Invalid data found when processing input",
       {}},
      {"a missing file", [&] { MediaDemuxer{dir / "missing.mov"}; }, "open " + (dir / "missing.mov").string(),
       "No such file or directory", std::make_error_code(std::errc::no_such_file_or_directory)},
      {"a file to be written below a plain file",
       [&] {
         MuxerSettings settings;
         settings.path = plainFile / "out.mp4";
         VideoEncoderSettings small;
         small.width = 64;
         small.height = 48;
         small.preset = "ultrafast";
         VideoFileWriter(settings, small);
       },
       "create " + (plainFile / "out.mp4").string(), "Not a directory",
       std::make_error_code(std::errc::not_a_directory)},
  };
  for (const Case& c : cases) {
    try {
      c.fail();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const MediaError& e) {
      EXPECT_EQ(std::string(e.what()), c.step + ": " + c.cause) << c.what;
      EXPECT_EQ(e.cause(), c.cause) << c.what;
      EXPECT_EQ(e.systemError(), c.systemError) << c.what;
    }
  }
}

}  // namespace
}  // namespace vorna
