/*
 * Checks how paths stored inside a project package turn into files on disk, and that none of them
 * leads outside the package folder. A relative path goes into resolve, which returns either the
 * package root joined with the tidied path or an empty optional for a refusal. The tests move from
 * fixed names through plain text rules and symbolic links to a whole workspace document decoded
 * from JSON. The fixture's tests share a temporary folder in which the package does not exist
 * until a test creates it, so paths can be resolved with or without files behind them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/JsonValueCoders.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using json::Json;

// Uses a made-up root because these are purely computed names. The last check shows that building
// the object creates nothing on disk.
TEST(ProjectPackagePaths, NamesEveryDocumentAndFolder) {
  const ProjectPackagePaths paths("/library/Demo.vorna");
  EXPECT_EQ(paths.packageURL, fs::path("/library/Demo.vorna"));
  EXPECT_EQ(paths.projectJSON, fs::path("/library/Demo.vorna/project.json"));
  EXPECT_EQ(paths.timelineJSON, fs::path("/library/Demo.vorna/timeline.json"));
  EXPECT_EQ(paths.assetsJSON, fs::path("/library/Demo.vorna/assets.json"));
  EXPECT_EQ(paths.assetsDirectory, fs::path("/library/Demo.vorna/Assets"));
  EXPECT_EQ(paths.watermarkAssetsDirectory, fs::path("/library/Demo.vorna/Assets/Watermarks"));
  EXPECT_EQ(paths.workspaceJSON, fs::path("/library/Demo.vorna/workspace.json"));
  EXPECT_EQ(paths.workspaceBackupJSON, fs::path("/library/Demo.vorna/workspace.backup.json"));
  EXPECT_EQ(paths.recoveryJSON, fs::path("/library/Demo.vorna/recovery.json"));
  EXPECT_FALSE(fs::exists("/library/Demo.vorna"));
}

class PackagePathResolution : public test::TempDirTest {
 protected:
  // Must stay declared before paths, since members initialize in declaration order and paths is
  // built from it.
  fs::path package = dir / "Demo.vorna";
  ProjectPackagePaths paths{package};
};

TEST_F(PackagePathResolution, RefusesPathsThatAreNotPlainlyInsideThePackage) {
  struct Case {
    std::string relative;
    std::optional<fs::path> expected;  // relative to the package; none: refused
  };
  // Accepted cases compare by path elements, so "Assets/./clip.mov" must come back without its "."
  // element. The last case passes its length, 15 characters plus the NUL plus 4 for ".txt", giving
  // 20; without it the string would end at the NUL and become the acceptable "Assets/clip.mov".
  const Case cases[] = {
      {"Assets/3F2504E0-source1-displayCapture.mp4", "Assets/3F2504E0-source1-displayCapture.mp4"},
      {"Assets/Watermarks/custom-watermark-0F4D5E4A-7C1B-4B57-9A9E-3B0B2E1C9D11.png",
       "Assets/Watermarks/custom-watermark-0F4D5E4A-7C1B-4B57-9A9E-3B0B2E1C9D11.png"},
      {"clip.mov", "clip.mov"},
      {"Assets/./clip.mov", "Assets/clip.mov"},
      {"Assets/...", "Assets/..."},      // a name, not the parent
      {"Assets/..mov", "Assets/..mov"},  // likewise
      {"", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"//etc/passwd", std::nullopt},
      {"..", std::nullopt},
      {"../Other.vorna/Assets/clip.mov", std::nullopt},
      {"Assets/../../clip.mov", std::nullopt},
      {"Assets/../project.json", std::nullopt},  // would stay inside, but ".." is refused outright
      {"Assets/..", std::nullopt},
      {"Assets//clip.mov", std::nullopt},
      {"Assets/", std::nullopt},
      {".", std::nullopt},  // the package folder itself is no file
      {"./", std::nullopt},
      {std::string("Assets/clip.mov\0.txt", 20), std::nullopt},
  };
  // Once with the package missing (nothing on disk to follow), once with it in place.
  for (const bool created : {false, true}) {
    if (created) fs::create_directories(package / "Assets");
    for (const auto& c : cases) {
      const auto resolved = paths.resolve(c.relative);
      if (c.expected) {
        // Compares the optional directly with a path, so an unexpected refusal fails as unequal
        // instead of dereferencing an empty optional.
        EXPECT_EQ(resolved, package / *c.expected) << c.relative << (created ? " (created)" : "");
      } else {
        // The streamed text is evaluated only when the expectation fails, which is exactly when
        // resolved holds a value to print.
        EXPECT_FALSE(resolved) << c.relative << (created ? " (created)" : "") << " gave " << resolved->string();
      }
    }
  }
}

TEST_F(PackagePathResolution, SymbolicLinksMustNotLeadOutOfThePackage) {
  const fs::path outside = dir / "outside";
  // The files are written before the links because a link needs its parent folder to exist
  // already.
  test::writeFile(outside / "secret.mov", "not a project file");
  test::writeFile(package / "Assets" / "real.mov", "media");
  fs::create_directory_symlink(outside, package / "Linked");
  fs::create_symlink(outside / "secret.mov", package / "Assets" / "escape.mov");
  // A relative target is read from the link's own folder, so this one leads to Assets/real.mov and
  // stays inside.
  fs::create_symlink("real.mov", package / "Assets" / "alias.mov");
  // The target does not exist, so fs::exists reports false here just as for a file not yet
  // recorded. Only looking at the link itself tells the two apart.
  fs::create_symlink(dir / "nowhere" / "new.mov", package / "Assets" / "dangling.mov");
  fs::create_symlink("loop.mov", package / "Assets" / "loop.mov");

  EXPECT_FALSE(paths.resolve("Linked/secret.mov"));
  EXPECT_FALSE(paths.resolve("Assets/escape.mov"));
  EXPECT_FALSE(paths.resolve("Assets/dangling.mov"));
  // The answer keeps the link's own name; it is not replaced by the real.mov it points to.
  EXPECT_EQ(paths.resolve("Assets/alias.mov"), package / "Assets/alias.mov");
  EXPECT_EQ(paths.resolve("Assets/real.mov"), package / "Assets/real.mov");
  // A missing file is no reason for refusal, so callers must test for existence themselves.
  EXPECT_EQ(paths.resolve("Assets/not-yet-recorded.mov"), package / "Assets/not-yet-recorded.mov");
  EXPECT_FALSE(paths.resolve("Assets/loop.mov"));  // cannot be followed, so not known to stay inside

  // A package reached through a link of its own is still itself.
  fs::create_directory_symlink(package, dir / "Shortcut.vorna");
  const ProjectPackagePaths viaLink(dir / "Shortcut.vorna");
  // The result keeps the root as it was given, through the shortcut, even though the inside check
  // has to see past that link.
  EXPECT_EQ(viaLink.resolve("Assets/real.mov"), dir / "Shortcut.vorna/Assets/real.mov");
  EXPECT_FALSE(viaLink.resolve("Linked/secret.mov"));
}

TEST_F(PackagePathResolution, OneResolverForManyPathsAnswersAsEachResolveAlone) {
  const fs::path outside = dir / "outside";
  test::writeFile(outside / "secret.mov", "not a project file");
  test::writeFile(package / "Assets" / "real.mov", "media");
  fs::create_directory_symlink(outside, package / "Linked");
  fs::create_symlink(outside / "secret.mov", package / "Assets" / "escape.mov");
  fs::create_symlink("real.mov", package / "Assets" / "alias.mov");
  fs::create_symlink(dir / "nowhere" / "new.mov", package / "Assets" / "dangling.mov");
  fs::create_symlink("loop.mov", package / "Assets" / "loop.mov");
  // A folder link that stays inside the package. Shelf/escape.mov therefore passes through two
  // links, the first harmless and the second leading out.
  fs::create_directory_symlink(package / "Assets", package / "Shelf");

  // Several entries share a parent folder, and "Assets/real.mov" comes both first and last, so an
  // answer that changed after the refusals in between would show up.
  const char* const relatives[] = {
      "Assets/real.mov",
      "Assets/escape.mov",
      "Assets/alias.mov",
      "Assets/dangling.mov",
      "Assets/loop.mov",
      "Assets/later.mov",
      "Linked/secret.mov",
      "Linked/other.mov",
      "Shelf/real.mov",
      "Shelf/escape.mov",
      "Assets/./x.mov",
      "Assets/..",
      ".",
      "real.mov/inside.mov",
      "Assets/real.mov",
  };
  for (const fs::path& root : {package, dir / "Shortcut.vorna"}) {
    if (root != package) fs::create_directory_symlink(package, root);
    const ProjectPackagePaths rooted(root);
    // One resolver serves the whole list for a root. Creating it inside the loop would no longer
    // test whether earlier paths influence later ones.
    ProjectPackagePathResolver resolver(rooted);
    for (const char* relative : relatives) EXPECT_EQ(resolver.resolve(relative), rooted.resolve(relative)) << relative;
  }
  // Agreement alone would also hold if both ways were wrong alike, so these two answers are pinned
  // to fixed results.
  EXPECT_EQ(ProjectPackagePathResolver(paths).resolve("Shelf/real.mov"), package / "Shelf/real.mov");
  EXPECT_FALSE(ProjectPackagePathResolver(paths).resolve("Shelf/escape.mov"));
}

// A workspace document crafted to point its assets and watermark at files outside the
// package. It still reads (a path is not a reading failure), but none of those files is
// ever found: each counts as missing.
TEST_F(PackagePathResolution, CraftedDocumentCannotReachFilesOutsideThePackage) {
  // These sit beside the package folder, so "../victim.mov" taken from the package names a real
  // file.
  test::writeFile(dir / "victim.mov", "outside");
  test::writeFile(dir / "victim.m4a", "outside");
  test::writeFile(dir / "victim.png", "outside");
  test::writeFile(package / "Assets" / "good.mov", "media");

  Json doc = Json::parse(R"({
    "metadata": {
      "id": "6F9619FF-8B86-4011-B42D-00C04FC964FF", "createdAt": "2026-03-01T09:30:00Z",
      "updatedAt": "2026-03-01T09:30:00Z", "projectName": "Crafted", "exportSettings": {},
      "watermarkSettings": {"isVisible": true, "placement": "topLeft", "customImageRelativePath": "../victim.png"},
      "source1": {"id": "source1", "displayName": "Select Source", "isMuted": false, "isVisible": true},
      "source2": {"id": "source2", "displayName": "Select Source", "isMuted": false, "isVisible": true},
      "compositionState": {"source1Percent": 75, "source2Percent": 25, "isInverted": false, "source1Zoom": 100,
                           "source2Zoom": 100, "source1Visible": true, "source2Visible": true}
    },
    "timeline": {"id": "A0A0A0A0-0000-4000-8000-000000000001", "createdAt": "2026-03-01T09:30:00Z",
                 "updatedAt": "2026-03-01T09:30:00Z", "duration": 0, "actions": [], "highlights": [],
                 "segments": []},
    "recordingState": "playback", "elapsedTime": 0, "playbackTime": 0, "isSafeZonesVisible": true,
    "recovery": {"projectID": "6F9619FF-8B86-4011-B42D-00C04FC964FF", "projectName": "Crafted",
                 "updatedAt": "2026-03-01T09:30:00Z", "timelineDuration": 0,
                 "lastKnownRecordingState": "playback", "needsRecovery": false}
  })");
  // The second path climbs out of Assets and then out of the package. The fourth names the same
  // file as the fifth but has an empty element, so it must be refused.
  const std::vector<std::string> rawPaths = {"../victim.mov", "Assets/../../victim.mov", "", "Assets//good.mov",
                                             "Assets/good.mov"};
  for (std::size_t i = 0; i < rawPaths.size(); ++i) {
    // The index supplies the last digit of the id, so the list must stay short: 5 paths give 1 to
    // 5, and 9 is taken by the entry added after the loop.
    const std::string index = std::to_string(i + 1);
    doc["rawAssets"].push_back({{"id", "B0000000-0000-4000-8000-00000000000" + index},
                                {"sourceID", "source1"},
                                {"kind", "displayCapture"},
                                {"relativePath", rawPaths[i]},
                                {"createdAt", "2026-03-01T09:30:00Z"}});
  }
  // An absolute path needs no "..": joining it to the package with the filesystem / operator
  // discards the package part and leaves the outside file.
  doc["rawAssets"].push_back({{"id", "B0000000-0000-4000-8000-000000000009"},
                              {"sourceID", "source2"},
                              {"kind", "cameraCapture"},
                              {"relativePath", (dir / "victim.mov").string()},
                              {"createdAt", "2026-03-01T09:30:00Z"}});
  doc["audioAssets"] = Json::array({{{"id", "C0000000-0000-4000-8000-000000000001"},
                                     {"inputID", "mic"},
                                     {"inputName", "Mic"},
                                     {"relativePath", "../victim.m4a"},
                                     {"createdAt", "2026-03-01T09:30:00Z"}}});

  const auto snapshot = json::Coder<WorkspaceAutosaveSnapshot>::decode(doc);
  // Five listed paths plus the absolute one. It stops the test here on a mismatch, before the
  // indexing below.
  ASSERT_EQ(snapshot.rawAssets.size(), 6u);

  // The naive join would have found these files.
  ASSERT_TRUE(fs::exists(package / snapshot.rawAssets[0].relativePath));
  ASSERT_TRUE(fs::exists(package / *snapshot.metadata.watermarkSettings.customImageRelativePath));

  std::vector<std::string> found;
  for (const auto& asset : snapshot.rawAssets) {
    const auto file = paths.resolve(asset.relativePath);
    // Both conditions matter: resolve also accepts files that do not exist, and a refusal leaves
    // nothing to dereference.
    if (file && fs::exists(*file)) found.push_back(asset.relativePath);
  }
  EXPECT_EQ(found, std::vector<std::string>{"Assets/good.mov"});
  // The loop covers raw assets only, so the audio and watermark paths are checked on their own.
  EXPECT_FALSE(paths.resolve(snapshot.audioAssets[0].relativePath));
  EXPECT_FALSE(paths.resolve(*snapshot.metadata.watermarkSettings.customImageRelativePath));
}

}  // namespace
}  // namespace vorna
