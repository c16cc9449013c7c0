/*
 * Drives the watermark settings through the workspace model and compares the settings it holds
 * with the project document read back from disk and the image folder in the package. A chosen
 * image goes from a temporary file through the list in `choosers` into the package, and the
 * settings keep its path relative to the package. The list has to be filled before
 * chooseCustomWatermark() is called, as an empty one counts as cancelling. The last test follows
 * the image through an export and looks at the pixels of the finished video.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QTest>
#include <fstream>

#include "ExportWorkspaceSupport.hpp"
#include "document/FaultInjectingFileSystem.hpp"
#include "document/Json.hpp"
#include "document/LayoutInstructions.hpp"
#include "support/MediaProbe.hpp"

namespace vorna::test {
namespace {

class WatermarkSettingsTest : public ExportModelTest {
 protected:
  WatermarkSettings savedWatermark() const {
    // Pending saves have to finish first, or the document on disk could lag behind the model.
    finishAutosaves();
    return json::decodeDocument<ProjectMetadata>(readFile(paths().projectJSON)).watermarkSettings;
  }
  std::vector<std::string> storedImages() const {
    std::vector<std::string> names;
    // Iterating over a missing directory would throw, so no folder counts as no images. The order
    // of the names is unspecified, which does not matter while the tests expect at most one file.
    if (!std::filesystem::exists(paths().watermarkAssetsDirectory)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(paths().watermarkAssetsDirectory))
      names.push_back(entry.path().filename());
    return names;
  }
  std::filesystem::path writeImage(const std::string& name, QColor color, const char* format) const {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(color);
    const auto path = dir / name;
    // The format is passed explicitly, so a name without an extension works too. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format));
    return path;
  }
};

TEST_F(WatermarkSettingsTest, EachSettingSavesOnlyARealChange) {
  struct Case {
    const char* what;
    std::function<void(RecordingWorkspaceModel&)> change;
    std::function<bool(const WatermarkSettings&)> holds;
    bool saves;
  };
  // A new model starts visible, at bottom left, with size 15. Sizes are held between 10 and 35
  // without rounding: 40 gives 35, 5 gives 10, 12.5 stays. NaN is ignored, not clamped. Setting
  // the value already held must neither save nor signal.
  const std::vector<Case> cases = {
      {"hidden", [](auto& m) { m.exports().setWatermarkVisible(false); }, [](auto& w) { return !w.isVisible; }, true},
      {"visible as it is", [](auto& m) { m.exports().setWatermarkVisible(true); }, [](auto& w) { return w.isVisible; },
       false},
      {"placed top right", [](auto& m) { m.exports().setWatermarkPlacement(WatermarkPlacement::topRight); },
       [](auto& w) { return w.placement == WatermarkPlacement::topRight; }, true},
      {"placed where it is", [](auto& m) { m.exports().setWatermarkPlacement(WatermarkPlacement::bottomLeft); },
       [](auto& w) { return w.placement == WatermarkPlacement::bottomLeft; }, false},
      {"40 gives 35", [](auto& m) { m.exports().setCustomWatermarkSize(40); },
       [](auto& w) { return w.sizePercent == 35; }, true},
      {"5 gives 10", [](auto& m) { m.exports().setCustomWatermarkSize(5); },
       [](auto& w) { return w.sizePercent == 10; }, true},
      {"12.5 stays", [](auto& m) { m.exports().setCustomWatermarkSize(12.5); },
       [](auto& w) { return w.sizePercent == 12.5; }, true},
      {"the current size", [](auto& m) { m.exports().setCustomWatermarkSize(15); },
       [](auto& w) { return w.sizePercent == 15; }, false},
      {"not a number", [](auto& m) { m.exports().setCustomWatermarkSize(std::nan("")); },
       [](auto& w) { return w.sizePercent == 15; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one package path, so a package saved by the case before would make
    // packageWritten() true here.
    std::filesystem::remove_all(paths().packageURL);
    auto model = makeExportModel();
    PropertySignals notified(*model);
    c.change(*model);
    EXPECT_TRUE(c.holds(model->projectMetadata().watermarkSettings));
    EXPECT_EQ(packageWritten(), c.saves);
    if (c.saves) {
      EXPECT_TRUE(c.holds(savedWatermark()));
    }
    EXPECT_EQ(notified.count("projectMetadata") > 0, c.saves);
  }
}

TEST_F(WatermarkSettingsTest, AChosenImageIsCopiedIntoThePackageAndASecondReplacesIt) {
  auto model = makeExportModel();
  // The extension is in capitals on purpose: the copy must end in ".jpg".
  const auto logo = writeImage("Logo.JPG", Qt::red, "JPG");
  choosers.watermarkImages = {logo};
  model->exports().chooseCustomWatermark();

  const auto& path = model->projectMetadata().watermarkSettings.customImageRelativePath;
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->starts_with("Assets/Watermarks/custom-watermark-")) << *path;
  EXPECT_TRUE(path->ends_with(".jpg")) << *path;
  EXPECT_EQ(storedImages(), std::vector<std::string>{std::filesystem::path(*path).filename()});
  // The file is copied byte for byte, not encoded anew.
  EXPECT_EQ(readFile(paths().packageURL / *path), readFile(logo));
  EXPECT_EQ(model->exports().customWatermarkURL(), paths().packageURL / *path);
  EXPECT_EQ(savedWatermark().customImageRelativePath, path);
  EXPECT_TRUE(std::filesystem::exists(logo));

  // This name has no extension, so the ".png" of the copy has to come from the content.
  choosers.watermarkImages = {writeImage("second", Qt::blue, "PNG")};
  model->exports().chooseCustomWatermark();
  const auto& second = model->projectMetadata().watermarkSettings.customImageRelativePath;
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->ends_with(".png"));
  EXPECT_EQ(storedImages(), std::vector<std::string>{std::filesystem::path(*second).filename()});

  // Cancelling changes nothing.
  model->exports().chooseCustomWatermark();
  EXPECT_EQ(model->projectMetadata().watermarkSettings.customImageRelativePath, second);
  // The third call found no image left in the list; it counts as a call all the same.
  EXPECT_EQ(choosers.watermarkImageCalls, 3);
}

TEST_F(WatermarkSettingsTest, WhatIsNoReadableImageIsRefusedAndTheCurrentImageStays) {
  auto model = makeExportModel();
  choosers.watermarkImages = {writeImage("Logo.png", Qt::red, "PNG")};
  model->exports().chooseCustomWatermark();
  const auto current = model->projectMetadata().watermarkSettings;
  const auto stored = storedImages();
  ASSERT_EQ(stored.size(), 1u);

  // Starts with the real PNG signature and goes on with text, so neither the name nor the first
  // bytes are enough to accept a file.
  std::ofstream(dir / "damaged.png") << "\x89PNG\r\n\x1a\n not really an image";
  std::ofstream(dir / "notes.txt") << "hello";
  // Opening a FIFO for reading normally waits until someone opens it for writing, which nobody
  // does here. Its kind has to be found out before it is read.
  ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder.png");
  for (const char* name : {"damaged.png", "notes.txt", "pipe.png", "folder.png", "missing.png"}) {
    SCOPED_TRACE(name);
    // Puts the status back, so that the message left by the previous name cannot pass for this
    // one.
    model->restore().setAutosaveStatus("Autosave ready");
    choosers.watermarkImages = {dir / name};
    model->exports().chooseCustomWatermark();  // a FIFO must not block here
    EXPECT_EQ(model->restore().autosaveStatus(), "Watermark image unavailable");
    EXPECT_EQ(model->projectMetadata().watermarkSettings, current);
    EXPECT_EQ(storedImages(), stored);
  }
}

TEST_F(WatermarkSettingsTest, ResetRemovesTheImagesOnlyWhenThereIsSomethingToReset) {
  auto model = makeExportModel();
  // No image and the default size: nothing is touched, nothing saved.
  std::filesystem::create_directories(paths().watermarkAssetsDirectory);
  std::ofstream(paths().watermarkAssetsDirectory / "stray.png") << "x";
  model->exports().resetCustomWatermark();
  // False although the image folder already exists in the package: the folder alone does not count
  // as a save.
  EXPECT_FALSE(packageWritten());
  EXPECT_EQ(storedImages(), std::vector<std::string>{"stray.png"});

  // No image and size 20: the folder is emptied, the size goes back to 15 and is saved.
  model->exports().setCustomWatermarkSize(20);
  // Changed along with the size to show that the reset gives back the size and leaves the
  // placement alone.
  model->exports().setWatermarkPlacement(WatermarkPlacement::topCenter);
  model->exports().resetCustomWatermark();
  EXPECT_TRUE(storedImages().empty());
  EXPECT_EQ(savedWatermark().sizePercent, 15);
  EXPECT_EQ(savedWatermark().placement, WatermarkPlacement::topCenter);

  // With an image: gone from settings and package.
  choosers.watermarkImages = {writeImage("Logo.png", Qt::red, "PNG")};
  model->exports().chooseCustomWatermark();
  model->exports().resetCustomWatermark();
  EXPECT_FALSE(model->projectMetadata().watermarkSettings.customImageRelativePath);
  EXPECT_FALSE(savedWatermark().customImageRelativePath);
  EXPECT_TRUE(storedImages().empty());
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");
}

TEST_F(WatermarkSettingsTest, AFailedCopyOrCleanUpIsReportedAndTheSettingsStayWhole) {
  // The test keeps its own handle on the file system that the store uses, so faults can be set
  // after the first import has worked. The store must be replaced before the model is made.
  const auto files = std::make_shared<FaultInjectingFileSystem>();
  store = makeStore(files);
  auto model = makeExportModel();
  choosers.watermarkImages = {writeImage("Logo.png", Qt::red, "PNG")};
  model->exports().chooseCustomWatermark();
  const WatermarkSettings current = model->projectMetadata().watermarkSettings;
  ASSERT_TRUE(current.customImageRelativePath);

  // The copy cannot be written: the current image and its path stay.
  files->failOn(FileOperation::writeNewFile, "custom-watermark-");
  choosers.watermarkImages = {writeImage("Second.png", Qt::blue, "PNG")};
  model->exports().chooseCustomWatermark();
  EXPECT_EQ(model->restore().autosaveStatus(), "Watermark import failed");
  EXPECT_EQ(model->projectMetadata().watermarkSettings, current);
  // The old file is still found, so it must not be removed before the new copy has been written.
  EXPECT_TRUE(model->exports().customWatermarkURL());

  // The folder cannot be listed: the reset goes on and says so after its save.
  files->failOn(FileOperation::listDirectory, "Watermarks");
  model->exports().resetCustomWatermark();
  EXPECT_EQ(model->restore().autosaveStatus(), "Watermark reset cleanup failed");
  // The settings are cleared and saved even though the clean-up failed; a file left behind is then
  // no longer named by them.
  EXPECT_FALSE(model->projectMetadata().watermarkSettings.customImageRelativePath);
  EXPECT_FALSE(savedWatermark().customImageRelativePath);
}

TEST_F(WatermarkSettingsTest, TheImageFileIsFoundOnlyInsideThePackage) {
  auto model = makeExportModel();
  choosers.watermarkImages = {writeImage("Logo.png", Qt::red, "PNG")};
  model->exports().chooseCustomWatermark();
  const auto path = *model->projectMetadata().watermarkSettings.customImageRelativePath;
  ASSERT_TRUE(model->exports().customWatermarkURL());

  std::filesystem::remove(paths().packageURL / path);
  EXPECT_FALSE(model->exports().customWatermarkURL());
  // Losing the file does not clear the setting: the stored path stays and merely leads to no URL.
  EXPECT_EQ(model->projectMetadata().watermarkSettings.customImageRelativePath, path);

  // A stored path that leads out of the package names no file.
  writeImage("outside.png", Qt::green, "PNG");
  // One path climbs out with "..", the other is absolute. Joining a directory and an absolute path
  // with the / operator of std::filesystem gives the absolute path itself, so joining alone would
  // not keep it inside the package.
  for (const std::string& stored : std::vector<std::string>{"../outside.png", (dir / "outside.png").string()}) {
    ProjectMetadata header = model->projectMetadata();
    header.watermarkSettings.customImageRelativePath = stored;
    model->setProjectMetadata(header);
    EXPECT_FALSE(model->exports().customWatermarkURL()) << stored;
  }
}

TEST_F(WatermarkSettingsTest, AnExportShowsTheCustomImageAtItsCorner) {
  auto model = recordedModel(timelineOf({0.09}));
  choosers.watermarkImages = {writeImage("Logo.png", QColor(255, 0, 0), "PNG")};
  model->exports().chooseCustomWatermark();
  model->exports().setWatermarkVisible(true);
  model->exports().setWatermarkPlacement(WatermarkPlacement::topRight);
  model->exports().setCustomWatermarkSize(20);
  model->exports().setExportDraftName("Marked");

  auto task = model->exports().start();
  // Runs the event loop until the export ends, and fails after 120 s. The task is awaited
  // afterwards, so the coroutine is done before its status and file are examined.
  QTRY_VERIFY_WITH_TIMEOUT(!model->exports().isExporting(), 120'000);
  QCoro::waitFor(std::move(task));
  ASSERT_EQ(model->exports().exportStatus(), "Exported Marked.mp4");

  const auto frames = decodeVideoFrames(out / "Marked.mp4");
  ASSERT_FALSE(frames.empty());
  const DecodedFrame& frame = frames.back();
  // The expected place comes from the layout code itself, for size 20 on a frame of 1080 by 1920.
  // The sample is taken at the centre of the mark, away from its blurred edges.
  const Rect mark = LayoutInstructions::watermarkFrame(WatermarkPlacement::topRight, 20, Size{1080, 1920}, 1.0);
  const int x = static_cast<int>(mark.x() + mark.width() / 2);
  const int y = static_cast<int>(mark.y() + mark.height() / 2);
  // The image is pure red, but lossy video coding shifts colours a little, hence limits instead of
  // exact values.
  EXPECT_GT(frame.r(x, y), 200);
  EXPECT_LT(frame.g(x, y), 60);
  EXPECT_LT(frame.b(x, y), 60);
  // The opposite corner shows no red.
  const int ox = static_cast<int>(1080 - 1 - x);
  // A difference is checked because a white or grey background is bright in every channel: 255
  // less 255 gives 0, while red would give a large value.
  EXPECT_LT(frame.r(ox, y) - frame.g(ox, y), 40);
}

}  // namespace
}  // namespace vorna::test
