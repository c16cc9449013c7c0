#pragma once

// The workspace model's test bench: the application's capture services made of the real
// Linux pieces, with lavfi test pictures as the cameras, the PulseAudio daemon and X server
// of the test run, and the real permission checks on a device folder without video nodes;
// a manual clock, a fixed movies folder and a project package in a temporary folder.

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ManualWorkspaceClock.hpp"
#include "capture/CameraTestSupport.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/LinuxCapturePermissionService.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/TempDir.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"

namespace vorna::test {

// The cameras the test names, as the catalogue lists them.
class FixedCameraDevices final : public CameraDeviceEnumerator {
 public:
  explicit FixedCameraDevices(std::vector<CameraDevice> devices) : devices_(std::move(devices)) {}
  std::vector<CameraDevice> cameras() override { return devices_; }

 private:
  std::vector<CameraDevice> devices_;
};

class FixedStandardFolders final : public StandardFolders {
 public:
  explicit FixedStandardFolders(std::optional<std::filesystem::path> movies) : movies_(std::move(movies)) {}
  std::optional<std::filesystem::path> moviesFolder() const override { return movies_; }

 private:
  std::optional<std::filesystem::path> movies_;
};

inline constexpr const char* kTestCameraID = "lavfi-test-camera";
inline constexpr const char* kTestCameraName = "Test Pattern Camera";

// The Linux capture services with one lavfi camera; `deviceDirectory` (empty or missing)
// stands for /dev in the permission checks. No settings program of the desktop is started
// unless the test hands in `panes` that start one.
inline std::unique_ptr<CaptureServices> makeTestCaptureServices(const std::filesystem::path& deviceDirectory,
                                                                PrivacySettingsPanes panes = {}) {
  CaptureServices::Platform platform = CaptureServices::linuxPlatform();
  LinuxCapturePermissionService::Locations locations;
  locations.deviceDirectory = deviceDirectory;
  platform.permissions = std::make_unique<LinuxCapturePermissionService>(locations);
  platform.cameraDevices =
      std::make_unique<FixedCameraDevices>(std::vector<CameraDevice>{{kTestCameraID, kTestCameraName}});
  auto cameras = std::make_unique<LavfiCameraBackend>();
  cameras->add(kTestCameraID, testPattern());
  platform.cameras = std::move(cameras);
  platform.panes = std::move(panes);
  return std::make_unique<CaptureServices>(std::move(platform));
}

class WorkspaceModelTest : public TempDirTest {
 protected:
  // Declared in the order they must outlive each other: models go first.
  std::unique_ptr<CaptureServices> capture = makeTestCaptureServices(dir / "dev");
  ManualWorkspaceClock clock;
  FixedStandardFolders folders{dir / "Movies"};
  std::shared_ptr<ProjectStorageManager> store = makeStore(std::make_shared<PosixFileSystem>());

  std::shared_ptr<ProjectStorageManager> makeStore(std::shared_ptr<FileSystem> files) const {
    return std::make_shared<ProjectStorageManager>(dir / "Project.vorna", std::move(files));
  }

  // A model on `projectStore`, opened: an interrupted take's files have answered and the
  // restore has applied them.
  std::unique_ptr<RecordingWorkspaceModel> makeModel(std::shared_ptr<ProjectStorageManager> projectStore) {
    auto model = watched(std::make_unique<RecordingWorkspaceModel>(
        RecordingWorkspaceModel::Services{*capture, clock, folders}, std::move(projectStore)));
    awaitRestore(*model);
    return model;
  }
  // Waits until the restore has read the files of an interrupted take and applied them.
  static void awaitRestore(const RecordingWorkspaceModel& model) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.restore().isRestoringInterruptedTake(); }, 20000));
  }
  // A model made by the test itself, whose autosaves `finishAutosaves` waits for too.
  std::unique_ptr<RecordingWorkspaceModel> watched(std::unique_ptr<RecordingWorkspaceModel> model) {
    models_.emplace_back(model.get());
    return model;
  }
  std::unique_ptr<RecordingWorkspaceModel> makeModel() { return makeModel(store); }

  // Autosaves are written on a thread of their own: a test that reads the package waits for
  // every model it made to have written what it was handed, and to have shown the outcome.
  void finishAutosaves() const {
    for (const QPointer<RecordingWorkspaceModel>& model : models_) {
      if (model) model->finishAutosaveNow();
    }
  }

 private:
  std::vector<QPointer<RecordingWorkspaceModel>> models_;
};

// The objects that hold the workspace's properties: the model and the owners whose
// properties the views bind to.
inline std::vector<const QObject*> propertyHolders(const RecordingWorkspaceModel& model) {
  return {&model,           &model.exports(),  &model.restore(),   &model.playback(),
          &model.editing(), &model.previews(), &model.waveforms(), &model.sources()};
}
inline std::vector<QObject*> propertyHolders(RecordingWorkspaceModel& model) {
  return {&model,           &model.exports(),  &model.restore(),   &model.playback(),
          &model.editing(), &model.previews(), &model.waveforms(), &model.sources()};
}

// Counts the change signal of every property of one or several objects, by property name.
// The names must be unique across the objects (a name held twice fails the test).
class PropertySignals {
 public:
  explicit PropertySignals(const QObject& object) : PropertySignals(std::vector<const QObject*>{&object}) {}
  template <class Object>  // QObject or const QObject
  explicit PropertySignals(const std::vector<Object*>& objects) {
    for (const QObject* object : objects) {
      const QMetaObject* meta = object->metaObject();
      for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.hasNotifySignal()) continue;
        const bool added =
            spies_.emplace(property.name(), std::make_unique<QSignalSpy>(object, property.notifySignal())).second;
        EXPECT_TRUE(added) << "the property " << property.name() << " is held twice";
      }
    }
  }

  int count(const std::string& property) const {
    const auto it = spies_.find(property);
    return it == spies_.end() ? -1 : static_cast<int>(it->second->count());
  }
  // Every property that was signalled, with its count.
  std::map<std::string, int> signalled() const {
    std::map<std::string, int> result;
    for (const auto& [name, spy] : spies_) {
      if (spy->count() > 0) result[name] = static_cast<int>(spy->count());
    }
    return result;
  }
  void clear() {
    for (auto& [name, spy] : spies_) spy->clear();
  }

 private:
  std::map<std::string, std::unique_ptr<QSignalSpy>> spies_;
};

}  // namespace vorna::test
