#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FaultInjectingFileSystem.hpp"
#include "PackageFixtures.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/TempDir.hpp"

// What stands at a document's place need not be a file the app wrote: a FIFO, a link to a
// device, a folder, a file of gigabytes. Each is that document's read error, at once, and the
// package goes on through its fallbacks like one with a damaged document.

namespace vorna {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Ways to put something that is no document of ours at a path.
struct Occupant {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::errc error;  // what reading it as a document fails with
};

const std::vector<Occupant>& occupants() {
  static const std::vector<Occupant> all = {
      {"a FIFO without a writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       std::errc::invalid_argument},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       std::errc::too_many_symbolic_link_levels},
      {"a link to /dev/urandom", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); },
       std::errc::too_many_symbolic_link_levels},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, std::errc::is_a_directory},
      // Sparse: takes no room on the disk, and is refused before a byte of it is read.
      {"a file one byte beyond the largest document",
       [](const fs::path& p) {
         writeFile(p, "{");
         fs::resize_file(p, kMaximumDocumentBytes + 1);
       },
       std::errc::file_too_large},
  };
  return all;
}

class PackageFileTypes : public test::TempDirTest {
 protected:
  void replace(const fs::path& document, const Occupant& occupant) {
    fs::remove(document);
    occupant.make(document);
  }

  std::shared_ptr<PosixFileSystem> files = std::make_shared<PosixFileSystem>();
};

TEST_F(PackageFileTypes, OnlyARegularFileWithinTheLargestDocumentIsRead) {
  for (const Occupant& occupant : occupants()) {
    SCOPED_TRACE(occupant.what);
    const fs::path path = dir / "workspace.json";
    replace(path, occupant);
    for (const bool into : {false, true}) {
      try {
        std::string contents;
        into ? files->readFileInto(path, contents) : void(contents = files->readFile(path));
        ADD_FAILURE() << "read " << contents.size() << " bytes";
      } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(occupant.error)) << error.what();
        EXPECT_EQ(error.path1(), path);
      }
    }
    fs::remove(path);
  }
  // A link is refused even when it leads to a document beside it: nothing in a package is a
  // link that the app made.
  writeFile(dir / "real.json", "{}");
  fs::create_symlink(dir / "real.json", dir / "linked.json");
  EXPECT_THROW((void)files->readFile(dir / "linked.json"), fs::filesystem_error);
  EXPECT_EQ(files->readFile(dir / "real.json"), "{}");
}

TEST_F(PackageFileTypes, APickedImageIsReadThroughItsLinkButOnlyAsARegularFile) {
  writeFile(dir / "Pictures" / "logo.png", "png bytes");
  fs::create_symlink(dir / "Pictures" / "logo.png", dir / "logo-link.png");
  EXPECT_EQ(files->readPickedFile(dir / "logo-link.png"), "png bytes");

  ProjectStorageManager storage(dir / "Demo.vorna", files);
  const std::string imported = storage.importCustomWatermark(dir / "logo-link.png");
  EXPECT_EQ(readFile(dir / "Demo.vorna" / imported), "png bytes");

  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "zero.png");
  for (const char* name : {"fifo.png", "zero.png"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW((void)files->readPickedFile(dir / name), fs::filesystem_error);
    EXPECT_THROW(storage.importCustomWatermark(dir / name), fs::filesystem_error);
    EXPECT_EQ(readFile(dir / "Demo.vorna" / imported), "png bytes") << "the current image stays";
  }
}

TEST_F(PackageFileTypes, ADocumentThatIsNoRegularFileIsReadLikeADamagedOne) {
  ProjectLibraryStore store(files, dir / "Vorna");
  const auto first = test::recordedSnapshot("First", Date(1767225600));
  auto second = test::recordedSnapshot("Second", Date(1767229200));
  second.metadata.id = first.metadata.id;
  for (const Occupant& occupant : occupants()) {
    SCOPED_TRACE(occupant.what);
    fs::remove_all(store.projectsDirectoryURL());
    const fs::path package = store.projectsDirectoryURL() / "demo.vorna";
    ProjectStorageManager storage(package, files);
    storage.save(first);
    storage.save(second);  // the first is now the backup

    // workspace.json: the backup opens, marked for recovery, and the list shows it so.
    replace(storage.paths().workspaceJSON, occupant);
    auto expected = first;
    expected.recovery.needsRecovery = true;
    expected.recovery.lastKnownRecordingState = first.recordingState;
    EXPECT_EQ(storage.load(), expected);
    auto listed = store.listProjects();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "First");
    EXPECT_TRUE(listed[0].needsRecovery);

    // timeline.json too, with no workspace document to fall back from: the package does not
    // open, and the list shows it with why and leaves it where it is.
    fs::remove(storage.paths().workspaceJSON);
    fs::remove(storage.paths().workspaceBackupJSON);
    replace(storage.paths().timelineJSON, occupant);
    EXPECT_THROW((void)storage.load(), fs::filesystem_error);
    listed = store.listProjects();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].opens);
    EXPECT_TRUE(fs::exists(storage.paths().projectJSON));
    EXPECT_TRUE(fs::exists(fs::symlink_status(storage.paths().timelineJSON)));
  }
}

}  // namespace
}  // namespace vorna
