#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <limits>
#include <stop_token>
#include <utility>
#include <vector>

#include "export/ExportRenderer.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportTestSupport.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using test::FixedImageReaderFactory;
using test::makeRequest;
using test::solidImage;
using test::TempDirTest;

using Progress = std::vector<std::pair<std::int64_t, std::int64_t>>;

// directory_iterator gives names in no fixed order but does include those that start with a dot.
// Sorting allows comparison with a literal list, and a leftover temporary file shows up in it.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ExportRendering : public TempDirTest {
 protected:
  // Returns the reports only if the render succeeds. When it throws they are lost, so a test that
  // needs them after a failure passes its own callback to the renderer.
  Progress render(const ExportRenderer& renderer, const ExportRenderRequest& request, std::stop_token stop = {}) {
    Progress progress;
    renderer.render(
        request, [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); }, stop);
    return progress;
  }
};

TEST_F(ExportRendering, SmallCanvasIsEncodedAsTaggedHighProfileH264) {
  const ExportRenderer renderer;
  const auto out = dir / "clip.mp4";
  const Progress progress = render(renderer, makeRequest(out, 1.0));

  const test::MediaInfo info = test::probeMedia(out);
  ASSERT_TRUE(info.video);
  EXPECT_FALSE(info.audio);
  const test::VideoStreamInfo& v = *info.video;
  EXPECT_EQ(v.codec, "h264");
  EXPECT_EQ(v.profile, "High");
  EXPECT_EQ(v.width, 108);
  EXPECT_EQ(v.height, 192);
  EXPECT_EQ(v.frameCount, 10);
  EXPECT_NEAR(v.frameRate, 10, 0.01);
  EXPECT_NEAR(info.duration, 1.0, 0.01);
  EXPECT_EQ(v.keyFrameTimes, (std::vector<double>{0.0, 0.5}));  // every fps / 2 frames
  EXPECT_EQ(v.colorPrimaries, "bt709");
  EXPECT_EQ(v.colorTransfer, "bt709");
  EXPECT_EQ(v.colorSpace, "bt709");
  EXPECT_EQ(v.colorRange, "tv");

  Progress expected;
  // The first report is 0 of 10, so ten frames give eleven reports.
  for (int i = 0; i <= 10; ++i) expected.emplace_back(i, 10);
  EXPECT_EQ(progress, expected);
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"clip.mp4"});  // no hidden file left
}

TEST_F(ExportRendering, FrameCountFollowsDurationAndFrameRate) {
  struct Case {
    double duration;
    int fps;
    std::int64_t frames;
    std::vector<double> keyFrames;
  };
  // The count is duration times frame rate, rounded up: 0.25 s at 10 fps is 2.5 and gives 3, and
  // 0.01 s at 30 fps is 0.3 and gives 1. A tiny excess from floating point must not add a frame,
  // while a real remainder must: 0.41 s at 30 fps is 12.3 and gives 13.
  const Case cases[] = {
      {0.01, 30, 1, {0.0}},
      {0.25, 10, 3, {0.0}},
      {2.5, 0, 3, {0.0, 1.0, 2.0}},                             // no frame rate: 1 fps, a key frame every frame
      {2.0, 3, 6, {0, 1.0 / 3, 2.0 / 3, 1, 4.0 / 3, 5.0 / 3}},  // below 4 fps: every frame
      {1.0, 25, 25, {0.0, 0.48, 0.96}},                         // every 12 frames
      {1.6 - 1.2, 30, 12, {0.0}},                               // 0.40000000000000013 s: no 13th frame
      {1.61 - 1.2, 30, 13, {0.0}},                              // 0.01 s past the twelfth frame
  };
  const ExportRenderer renderer;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duration << " s at " << c.fps << " fps");
    const auto out = dir / "count.mp4";
    std::filesystem::remove(out);  // an export never replaces a file
    const Progress progress = render(renderer, makeRequest(out, c.duration, 108, 192, c.fps));
    ASSERT_EQ(progress.back(), std::make_pair(c.frames, c.frames));
    const test::MediaInfo info = test::probeMedia(out);
    EXPECT_EQ(info.video->frameCount, c.frames);
    // Stops here on a different count, as the loop below reads both lists by the same index.
    ASSERT_EQ(info.video->keyFrameTimes.size(), c.keyFrames.size());
    // Times are stored in ticks of 1/600 s, about 0.0017 s, so the tolerance is a little more than
    // one tick.
    for (std::size_t i = 0; i < c.keyFrames.size(); ++i)
      EXPECT_NEAR(info.video->keyFrameTimes[i], c.keyFrames[i], 0.002);
  }
}

TEST_F(ExportRendering, DrawnPicturesAreConvertedWithBt709) {
  // Red through BT.709 in limited range has a luma of 16 + 219 x 0.2126 = 63 (BT.601: 82);
  // the empty background of grey 8 has 23.
  const ExportRenderer renderer(std::make_shared<FixedImageReaderFactory>(
      std::map<SourceID, QImage>{{SourceID::source1, solidImage(300, 400, Qt::red)}}));
  const auto out = dir / "red.mp4";
  render(renderer, makeRequest(out, 0.3));
  const auto frames = test::decodeVideoFrames(out);
  ASSERT_EQ(frames.size(), 3u);
  // The luma plane is read as 108 bytes a row, so row x 108 + column finds a pixel. Column 54 is
  // the middle, and rows 50 and 170 of 192 lie well inside the upper and the lower slot.
  for (const auto& frame : frames) {
    EXPECT_NEAR(frame.luma[50 * 108 + 54], 63, 3);   // top slot, source1
    EXPECT_NEAR(frame.luma[170 * 108 + 54], 23, 3);  // bottom slot, no reader
  }
}

// Shows, over the whole canvas, the index of the output frame at time t (10 fps).
class FrameIndexReader : public ExportSourceReader {
 public:
  std::optional<ExportSourceFrame> frame(double t, const ExportDrawSize&) override {
    QImage image(108, 192, QImage::Format_Grayscale8);
    image.fill(128);
    // The time is rounded, not cut off: a t just below 0.3 gives 2.999..., which a plain cast
    // would turn into frame 2.
    test::drawFrameIndex(image.bits(), 108, 192, static_cast<int>(image.bytesPerLine()),
                         static_cast<int>(std::lround(t * 10)));
    // 108 / 192 = 0.5625 is the picture's own width over its height.
    return ExportSourceFrame{image, 108.0 / 192.0};
  }
};

struct FrameIndexReaders : ExportSourceReaderFactory {
  ExportSourceReaders makeSourceReaders(const ExportRenderRequest&) override {
    ExportSourceReaders readers;
    readers.emplace(SourceID::source1, std::make_unique<FrameIndexReader>());
    return readers;
  }
};

TEST_F(ExportRendering, FramesReachTheFileInOrderAtTheirTimes) {
  const ExportRenderer renderer(std::make_shared<FrameIndexReaders>());
  ExportRenderRequest request = makeRequest(dir / "indexed.mp4", 3.0);
  // Without this the source would fill only one slot of the canvas, and the index could not be
  // read across the whole output frame.
  request.metadata.compositionState.setPercent(SplitValue::hundred, SourceID::source1);
  render(renderer, request);
  const auto frames = test::decodeVideoFrames(dir / "indexed.mp4");
  ASSERT_EQ(frames.size(), 30u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Time and index are checked together: a swapped pair of frames shows in the index, a wrong
    // timestamp in the time.
    EXPECT_NEAR(frames[i].time, i * 0.1, 0.002);
    EXPECT_EQ(test::readFrameIndex(frames[i].luma.data(), 108, 192, 108), static_cast<int>(i));
  }
}

TEST_F(ExportRendering, EmptyTimelineFailsBeforeAnythingHappens) {
  const ExportRenderer renderer;
  // NaN compares false with every number, so a test for a duration of zero or less would let it
  // through on its own.
  for (double duration : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    Progress progress;
    try {
      progress = render(renderer, makeRequest(dir / "empty.mp4", duration));
      FAIL() << "rendered an empty timeline";
    } catch (const ExportRendererError& error) {
      EXPECT_EQ(error.code(), ExportRendererError::emptyTimeline);
      EXPECT_STREQ(error.what(), "The timeline is empty.");
    }
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(folderEntries(dir.path()).empty());
  }
}

TEST_F(ExportRendering, CancellationStopsBeforeTheNextFrameAndLeavesNoFile) {
  const ExportRenderer renderer;
  std::stop_source stop;
  Progress progress;
  // Calls the renderer directly because the fixture's render would lose the progress list when the
  // exception is thrown.
  EXPECT_THROW(renderer.render(
                   makeRequest(dir / "cancelled.mp4", 2.0),
                   [&](std::int64_t done, std::int64_t total) {
                     progress.emplace_back(done, total);
                     if (done == 3) stop.request_stop();
                   },
                   stop.get_token()),
               ExportCancelledError);
  // The stop came with report 3 of 20, and no later report may follow it.
  EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{3}, std::int64_t{20}));
  EXPECT_TRUE(folderEntries(dir.path()).empty());

  // Cancelled before it starts: nothing is reported at all.
  std::stop_source early;
  // The token is already stopped when render is called, so the check has to come before the first
  // report as well.
  early.request_stop();
  EXPECT_THROW(render(renderer, makeRequest(dir / "early.mp4", 1.0), early.get_token()), ExportCancelledError);
  EXPECT_TRUE(folderEntries(dir.path()).empty());
}

TEST_F(ExportRendering, FailuresLeaveNoHiddenFileAndTheOldOutputUntouched) {
  const ExportRenderer renderer;
  // A regular file where the output folder should be: the writer cannot be created.
  test::writeFile(dir / "folder", "not a folder");
  try {
    // The parent of this path is the regular file written above, so nothing can be created inside
    // it.
    render(renderer, makeRequest(dir / "folder" / "out.mp4", 1.0));
    FAIL() << "rendered into a file";
  } catch (const ExportRendererError& error) {
    EXPECT_EQ(error.code(), ExportRendererError::couldNotCreateWriter);
  }

  // An odd canvas width is refused by the 4:2:0 encoder.
  test::writeFile(dir / "odd.mp4", "earlier export");
  EXPECT_THROW(render(renderer, makeRequest(dir / "odd.mp4", 1.0, 107, 192)), ExportRendererError);
  // The render fails before it has a finished file to put in place, and the earlier content has to
  // survive that.
  EXPECT_EQ(test::readFile(dir / "odd.mp4"), "earlier export");

  // A source reader factory that fails ends the render with its own error.
  struct Failing : ExportSourceReaderFactory {
    ExportSourceReaders makeSourceReaders(const ExportRenderRequest&) override {
      throw std::runtime_error("media unreadable");
    }
  };
  const ExportRenderer failing(std::make_shared<Failing>());
  EXPECT_THROW(render(failing, makeRequest(dir / "x.mp4", 1.0)), std::runtime_error);

  // A reader that throws while frames are being drawn stops the pipeline with its error.
  struct ThrowingReader : ExportSourceReader {
    std::optional<ExportSourceFrame> frame(double t, const ExportDrawSize&) override {
      // At 10 fps the frames at 0 to 0.4 s pass and the one at 0.5 s throws, so the error arises
      // with the pipeline already running and frames possibly in flight.
      if (t > 0.45) throw std::runtime_error("decoder broke");
      return std::nullopt;
    }
  };
  struct ThrowingFactory : ExportSourceReaderFactory {
    ExportSourceReaders makeSourceReaders(const ExportRenderRequest&) override {
      ExportSourceReaders readers;
      readers.emplace(SourceID::source1, std::make_unique<ThrowingReader>());
      return readers;
    }
  };
  const ExportRenderer throwing(std::make_shared<ThrowingFactory>());
  EXPECT_THROW(render(throwing, makeRequest(dir / "y.mp4", 2.0)), std::runtime_error);

  // A folder in the way of the output is never replaced: it keeps its contents and the
  // export takes the next free name.
  test::writeFile(dir / "taken.mp4" / "inside.txt", "kept");
  // The returned path is where the export really went, which differs from the requested one when
  // that name is taken.
  EXPECT_EQ(renderer.render(makeRequest(dir / "taken.mp4", 0.2), nullptr, {}), dir / "taken_01.mp4");
  EXPECT_EQ(test::readFile(dir / "taken.mp4" / "inside.txt"), "kept");

  // One list covers all the steps above: neither x.mp4 nor y.mp4 exists, and a hidden leftover
  // would sort to the front.
  EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"folder", "odd.mp4", "taken.mp4", "taken_01.mp4"}));
}

// Sets the largest file this process may write, and ignores the signal that a larger write
// raises, so that the write fails with EFBIG as on a full disk; both restored at the end.
class FileSizeLimit {
 public:
  // The limit and the signal handler belong to the whole process, so an object of this class
  // should live only around the write under test. The signal is ignored before the limit drops,
  // since its default action ends the process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
    // again, so the destructor could not undo a change to that one.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back up first, so that no write can meet the low limit with the old handler
    // in place.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the saved state a second time, possibly while another object still relies
  // on its own limit.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

TEST_F(ExportRendering, WriterFailuresSayWhyWithoutNamingAnyPath) {
  const ExportRenderer renderer;
  test::writeFile(dir / "a-file", "not a folder");
  std::filesystem::create_directories(dir / "read-only");
  // Read and execute let the folder be listed and entered, but without write permission no file
  // can be created in it.
  std::filesystem::permissions(dir / "read-only",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::filesystem::create_directories(dir / "full");
  struct Case {
    const char* what;
    std::filesystem::path output;
    ExportRendererError::Code code;
    const char* text;
    // Cases that give no value of their own ask for no limit on the file size.
    rlim_t fileSizeLimit = RLIM_INFINITY;
  };
  // The first three fail when the hidden file is created, the last one only later: 256 bytes allow
  // the file to exist but not to hold the video. That is why its code is writerFailed and its
  // reason is the system's text for EFBIG.
  const Case cases[] = {
      {"a missing folder", dir / "missing" / "out.mp4", ExportRendererError::couldNotCreateWriter,
       "The export writer could not be created: No such file or directory."},
      {"a file in the place of the folder", dir / "a-file" / "out.mp4", ExportRendererError::couldNotCreateWriter,
       "The export writer could not be created: Not a directory."},
      {"a read-only folder", dir / "read-only" / "out.mp4", ExportRendererError::couldNotCreateWriter,
       "The export writer could not be created: Permission denied."},
      {"no room for the frames", dir / "full" / "out.mp4", ExportRendererError::writerFailed,
       "The export writer failed: File too large.", 256},
  };
  for (const Case& c : cases) {
    if (c.output.parent_path() == dir / "read-only" && geteuid() == 0) continue;  // root writes anyway
    try {
      // Declared inside the try block, so its destructor runs before the catch body and the limit
      // no longer applies to anything written there.
      const FileSizeLimit limit(c.fileSizeLimit);
      render(renderer, makeRequest(c.output, 1.0));
      ADD_FAILURE() << c.what << ": rendered";
    } catch (const ExportRendererError& error) {
      EXPECT_EQ(error.code(), c.code) << c.what;
      // The whole text is compared, so a path slipped into the message would fail the test.
      EXPECT_STREQ(error.what(), c.text) << c.what;
      EXPECT_EQ(error.errorDescription(), c.text) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(c.output)) << c.what;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "full")) << "the hidden file is removed";
  // Gives the folder its write permission back before the temporary folder is cleaned up.
  std::filesystem::permissions(dir / "read-only", std::filesystem::perms::owner_all);

  // Failures the system did not explain keep the plain text.
  EXPECT_STREQ(ExportRendererError(ExportRendererError::writerFailed).what(), "The export writer failed.");
}

TEST_F(ExportRendering, AnExistingOutputIsNeverReplacedAndLongNamesStillRender) {
  const ExportRenderer renderer;
  // A file that appeared at the output while rendering stays; the export takes the next name.
  test::writeFile(dir / "take.mp4", "old");
  // The free name is formed by putting _01 before the extension.
  EXPECT_EQ(renderer.render(makeRequest(dir / "take.mp4", 0.2), nullptr, {}), dir / "take_01.mp4");
  EXPECT_EQ(test::readFile(dir / "take.mp4"), "old");
  // 0.2 s at 10 fps are two frames, which shows that the new name holds the complete export.
  EXPECT_EQ(test::probeMedia(dir / "take_01.mp4").video->frameCount, 2);
  // Removed so that the count at the end covers just the old file and the one with the long name.
  std::filesystem::remove(dir / "take_01.mp4");

  // 250 bytes of name: the hidden temporary name would exceed the file system's limit.
  std::string utf8(120, 'x');
  // 120 + 63 x 2 + 4 bytes of extension make 250, which fits the usual limit of 255. A leading dot
  // and a dash with a UUID would add 38 and reach 288, so the temporary name has to be shortened
  // while the output keeps its full name.
  for (int i = 0; i < 63; ++i) utf8 += "\xC3\xA9";  // é
  const auto out = dir / (utf8 + ".mp4");
  ASSERT_GT(out.filename().string().size(), 240u);
  render(renderer, makeRequest(out, 0.2));
  EXPECT_TRUE(std::filesystem::exists(out));
  // The two entries are take.mp4 and the long name; a third would be a temporary file left behind.
  EXPECT_EQ(folderEntries(dir.path()).size(), 2u);
}

}  // namespace
}  // namespace vorna
