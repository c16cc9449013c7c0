#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "export/ExportFileNaming.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

TEST(ExportFileNaming, DefaultBaseNameIsTheLocalDay) {
  setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14: 2026-12-12T12:00Z is already the 13th there
  tzset();
  EXPECT_EQ(defaultExportBaseName(Date::parseIso8601("2026-12-12T12:00:00Z").value()), "vorna_2026_12_13");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(defaultExportBaseName(Date::parseIso8601("2026-12-12T12:00:00Z").value()), "vorna_2026_12_12");
  unsetenv("TZ");
  tzset();
}

TEST(ExportFileNaming, CleansTypedNames) {
  struct Case {
    std::optional<std::string> typed;
    std::optional<std::string> cleaned;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Clip.mov", "Clip"},
      {"my.take.mov", "my.take"},
      {"Demo", "Demo"},
      {"///", "---"},  // only separators: not empty after cleaning
      {"a//b", "a--b"},
      {"a:b?c", "a-b-c"},
      {"  Inner spaces stay  ", "Inner spaces stay"},
      {"Take\n", "Take-"},
      {"tab\there", "tab-here"},
      {"line\u2028break", "line-break"},
      {"C\u00e9line", "C\u00e9line"},
      {".intro", ".intro"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizedExportBaseName(c.typed), c.cleaned) << (c.typed ? *c.typed : "<none>");
}

TEST(ExportFileNaming, ChunkStemsHaveAtLeastTwoDigits) {
  EXPECT_EQ(exportChunkStem("B", 1), "B_chunk01");
  EXPECT_EQ(exportChunkStem("B", 7), "B_chunk07");
  EXPECT_EQ(exportChunkStem("B", 123), "B_chunk123");
}

class UniqueExportURL : public TempDirTest {
 protected:
  void touch(const std::string& name) { test::writeFile(dir / name, ""); }
};

TEST_F(UniqueExportURL, TakesTheFirstFreeName) {
  EXPECT_EQ(uniqueExportURL(dir.path(), "B"), dir / "B.mp4");
  touch("B.mp4");
  EXPECT_EQ(uniqueExportURL(dir.path(), "B"), dir / "B_01.mp4");
  touch("B_02.mp4");
  EXPECT_EQ(uniqueExportURL(dir.path(), "B"), dir / "B_01.mp4");
  touch("B_01.mp4");
  EXPECT_EQ(uniqueExportURL(dir.path(), "B"), dir / "B_03.mp4");
  std::filesystem::create_directory(dir / "C.mp4");  // a folder counts as taken
  EXPECT_EQ(uniqueExportURL(dir.path(), "C"), dir / "C_01.mp4");
  touch("B_chunk01.mp4");
  EXPECT_EQ(uniqueExportURL(dir.path(), exportChunkStem("B", 1)), dir / "B_chunk01_01.mp4");
}

TEST_F(UniqueExportURL, CountsPastNinetyNineThenFallsBackToRandom) {
  touch("B.mp4");
  for (int n = 1; n <= 99; ++n) touch("B_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".mp4");
  EXPECT_EQ(uniqueExportURL(dir.path(), "B"), dir / "B_100.mp4");
  for (int n = 100; n <= 999; ++n) touch("B_" + std::to_string(n) + ".mp4");
  const auto name = uniqueExportURL(dir.path(), "B").filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex("B_[0-9A-F]{8}\\.mp4"))) << name;
}

TEST_F(UniqueExportURL, EmptyStemFallsBackToTheDefaultName) {
  const auto name = uniqueExportURL(dir.path(), "  ").filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex("vorna_\\d{4}_\\d{2}_\\d{2}\\.mp4"))) << name;
  EXPECT_EQ(uniqueExportURL(dir / "missing", "B"), dir / "missing" / "B.mp4");
}

}  // namespace
}  // namespace vorna
