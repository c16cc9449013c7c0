// Documents made to exhaust the reader: nesting far beyond anything the app writes, and a valid
// document larger than the memory left to read it. Each is that package's decoding error, with
// a text that says why; the package is listed with it and keeps its media, and the process
// goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "PackageFixtures.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "document/WorkspaceSummaryDocument.hpp"
#include "document/WorkspaceSwitchSalvage.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

void readText(std::string_view text) {
  json::readDocumentText(text, [](json::JsonValue) {});
}

TEST(DocumentDepth, NestingBeyondTheBoundIsRefusedBeforeAnyValueIsBuilt) {
  const std::string deepest = nested(json::kMaximumDocumentDepth);
  const std::string beyond = nested(json::kMaximumDocumentDepth + 1);
  const struct {
    const char* what;
    std::string text;
    bool refused;
  } cases[] = {
      {"arrays as deep as the bound", deepest, false},
      {"objects and arrays as deep as the bound", "{\"a\":" + nested(json::kMaximumDocumentDepth - 2) + ",\"b\":[{}]}",
       false},
      {"one level more", beyond, true},
      {"one level more, deep inside an object", "{\"a\": {\"b\": " + nested(json::kMaximumDocumentDepth - 1) + "}}",
       true},
      {"brackets inside a string", "[\"" + std::string(1000, '[') + "\"]", false},
      {"brackets after an escaped quote, still inside the string", "[\"\\\"" + std::string(1000, '{') + "\"]", false},
      {"brackets after an escaped backslash, outside the string", "[\"\\\\\"," + beyond + "]", true},
      {"unbalanced closing brackets never count below zero", std::string(100, ']') + beyond, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.refused) {
      try {
        readText(c.text);
        ADD_FAILURE() << "read";
      } catch (const json::DecodingError& error) {
        EXPECT_STREQ(error.what(), "The data nests values more than 64 levels deep, deeper than any project document.");
      }
      EXPECT_THROW((void)decodeWorkspaceSummaryDocument(c.text), json::DecodingError);
    } else {
      EXPECT_NO_THROW(json::checkDocumentDepth(c.text));
    }
  }
}

// The switches are salvaged from a workspace document that does not decode; the salvage reads
// the text as far as it is JSON, but never deeper than a document of ours nests, so that a deep
// member is not walked through to its end (25 million nested arrays took it minutes).
TEST(DocumentDepth, SwitchesAreSalvagedUpToTheDepthBoundAndNoFurther) {
  const auto salvaged = [](std::size_t depth) {
    return salvageWorkspaceSwitches("{\"isAudioMuted\": true, \"deep\": " + nested(depth - 1) +
                                    ", \"isSafeZonesVisible\": false, \"cut");
  };
  const WorkspaceSwitches deepest = salvaged(json::kMaximumDocumentDepth);
  EXPECT_EQ(deepest.isAudioMuted, true);
  EXPECT_EQ(deepest.isSafeZonesVisible, false);
  const WorkspaceSwitches beyond = salvaged(json::kMaximumDocumentDepth + 1);
  EXPECT_EQ(beyond.isAudioMuted, true);
  EXPECT_EQ(beyond.isSafeZonesVisible, std::nullopt);
}

class HostileDocuments : public test::TempDirTest {
 protected:
  std::shared_ptr<PosixFileSystem> files = std::make_shared<PosixFileSystem>();
  ProjectLibraryStore store{files, dir / "Vorna"};
  fs::path package = store.projectsDirectoryURL() / "hostile.vorna";

  // A package of one workspace.json, a valid one with an unknown member `member` (its
  // value's text) put in first, and a recorded file.
  void writePackage(std::string_view memberValue) {
    ProjectStorageManager(package, files).save(test::recordedSnapshot("Hostile", Date(1767225600)));
    const std::string valid = test::readFile(package / "workspace.json");
    for (const char* name : {"workspace.json", "project.json", "timeline.json", "assets.json", "recovery.json"})
      fs::remove(package / name);
    std::ofstream out(package / "workspace.json", std::ios::binary);
    out << "{\"unknown\": ";
    out.write(memberValue.data(), static_cast<std::streamsize>(memberValue.size()));
    out << ",";
    out.write(valid.data() + 1, static_cast<std::streamsize>(valid.size() - 1));
    out.close();
    test::writeFile(package / "Assets" / "take.mov", "recorded");
  }
};

// 25 million nested arrays in 50 MB took the listing 30 s and 2.35 GB; 250 MB (under the
// largest document read) hid the package and failed opening with bad_alloc. Each is refused
// as it is read. The wait is bounded far beyond reading the file, never timed closely.
TEST_F(HostileDocuments, DeeplyNestedDocumentsAreListedWithTheirProblemAndRefused) {
#if defined(__SANITIZE_ADDRESS__)
  // Writing and reading 250 MB twice under the sanitizer takes the suite far too long.
  const std::size_t sizes[] = {2, 50};
#else
  const std::size_t sizes[] = {2, 50, 250};
#endif
  for (const std::size_t megabytes : sizes) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    fs::remove_all(package);
    writePackage(nested(megabytes * 1000 * 1000 / 2));

    const auto start = std::chrono::steady_clock::now();
    const auto listed = store.listProjects();
    const auto listing = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].opens);
    EXPECT_NE(listed[0].problem.find("levels deep"), std::string::npos) << listed[0].problem;
    try {
      (void)ProjectStorageManager(package, files).load();
      ADD_FAILURE() << "opened";
    } catch (const json::DecodingError& error) {
      EXPECT_NE(std::string(error.what()).find("levels deep"), std::string::npos) << error.what();
    }
    const auto both = std::chrono::steady_clock::now() - start;
    EXPECT_LT(both, std::chrono::seconds(60));
    EXPECT_EQ(test::readFile(package / "Assets" / "take.mov"), "recorded");
    std::printf("[ figures  ] %zu MB nested: listed in %.2f s, listed and refused opening in %.2f s\n", megabytes,
                std::chrono::duration<double>(listing).count(), std::chrono::duration<double>(both).count());
  }
}

// The address space a process may still take: what it has now, and `more` on top.
[[maybe_unused]] rlim_t addressSpaceWith(std::size_t more) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + more;
}

// A valid document of 100 MB whose parsed form takes more memory than is left: simdjson's
// buffers cannot be had, and nlohmann-json's tree, which the reader fell back to, failed to
// grow and then threw bad_alloc from its noexcept destructor, which ended the process. The
// reading runs in a child process under a limit of its address space.
TEST_F(HostileDocuments, AValidDocumentBeyondTheMemoryLeftFailsAsThatPackagesError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
  {
    std::string zeros;
    zeros.reserve(100 * 1000 * 1000);
    zeros.push_back('[');
    while (zeros.size() < 100 * 1000 * 1000) zeros.append("0,");
    zeros.back() = ']';
    writePackage(zeros);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{addressSpaceWith(std::size_t{1} << 30), addressSpaceWith(std::size_t{1} << 30)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(100);
    int failures = 0;
    try {
      const auto listed = store.listProjects();
      if (listed.size() != 1 || listed[0].opens ||
          listed[0].problem != "Does not open: There is not enough memory to read the document.")
        failures |= 1;
    } catch (...) {
      failures |= 2;
    }
    try {
      (void)ProjectStorageManager(package, files).load();
      failures |= 4;
    } catch (const json::DecodingError& error) {
      if (std::strcmp(error.what(), "There is not enough memory to read the document.") != 0) failures |= 8;
    } catch (...) {
      failures |= 16;
    }
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not listed with its problem, 2: the listing threw, 4: opened, "
                                       "8: another decoding error, 16: another error";
  EXPECT_EQ(test::readFile(package / "Assets" / "take.mov"), "recorded");
#endif
}

}  // namespace
}  // namespace vorna
