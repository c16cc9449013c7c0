/*
 * Checks how export files get their names: the default dated name, the cleaning of typed names,
 * chunk suffixes, and the choice of a free name in a folder. The folder tests create clashing
 * files step by step and ask for a name after each, since asking reserves nothing. Names must stay
 * within 255 bytes even with the longest suffix, so the limits on stems and on chunk stems have to
 * agree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "export/ExportFileMove.hpp"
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
  // The C library takes up a changed TZ reliably only after tzset. The same instant now falls on
  // the 12th, so the zone decides the day.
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
  // Each forbidden character becomes its own dash, without merging, and a dash at the end stays:
  // "Take\n" gives "Take-". Only the last extension goes, and the leading full stop of ".intro"
  // does not start one. A name with nothing left but spaces counts as none.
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
      // Unicode control and format characters are separators too; Unicode spaces are trimmed.
      {"tr\u202Eexe", "tr-exe"},
      {"zero\u200Bwidth", "zero-width"},
      {"soft\u00ADhyphen", "soft-hyphen"},
      {"\uFEFFbom", "-bom"},
      {"a\u2066b\u2069", "a-b-"},
      {"tag\U000E0041", "tag-"},
      {"\u00A0\u00A0No-break\u00A0", "No-break"},
      {"\u3000Ideographic\u2003em\u205F", "Ideographic\u2003em"},
      {"\u00A0\u2003", std::nullopt},
      {"\u00E9t\u00E9 \U0001F600", "\u00E9t\u00E9 \U0001F600"},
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
  // The lowest free number wins, not the one after the highest: with only _02 taken the answer is
  // _01, and once _01 is taken too the search steps over _02 to _03.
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
  // Two digits are a minimum width, so 99 is followed by 100. After 999 the search gives up
  // counting and uses eight hexadecimal digits.
  EXPECT_EQ(uniqueExportURL(dir.path(), "B"), dir / "B_100.mp4");
  for (int n = 100; n <= 999; ++n) touch("B_" + std::to_string(n) + ".mp4");
  const auto name = uniqueExportURL(dir.path(), "B").filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex("B_[0-9A-F]{8}\\.mp4"))) << name;
}

TEST_F(UniqueExportURL, KeepsEveryFullStopOfTheStem) {
  EXPECT_EQ(uniqueExportURL(dir.path(), "my.take"), dir / "my.take.mp4");
  EXPECT_EQ(uniqueExportURL(dir.path(), exportChunkStem("my.take", 1)), dir / "my.take_chunk01.mp4");
  // The extension is appended to the stem; replacing it, as std::filesystem's replace_extension
  // does, would turn "my.take" into "my.mp4".
  EXPECT_EQ(uniqueExportURL(dir.path(), "v1.0."), dir / "v1.0..mp4");
  touch("my.take.mp4");
  EXPECT_EQ(uniqueExportURL(dir.path(), "my.take"), dir / "my.take_01.mp4");
  // Separators are still never part of a name.
  EXPECT_EQ(uniqueExportURL(dir.path(), "a/b"), dir / "a-b.mp4");

  // A clash found by the final move keeps the name too.
  touch(".rendered.mp4");
  // The target was created above, so the move must pick the next free name and return where the
  // file really went.
  EXPECT_EQ(moveExportIntoPlace(dir / ".rendered.mp4", dir / "my.take.mp4"), dir / "my.take_01.mp4");
  EXPECT_TRUE(std::filesystem::exists(dir / "my.take_01.mp4"));
}

TEST_F(UniqueExportURL, ClipsALongStemSoThatEveryCandidateCanBeCreated) {
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\u00E9";  // two bytes each
  const struct {
    const char* what;
    std::string stem;
    std::string kept;  // the start the name must keep
  } cases[] = {
      {"ASCII", std::string(300, 'a'), std::string(200, 'a')},
      {"two-byte characters", accented, accented.substr(0, 400 / 2)},
      {"a chunk stem", exportChunkStem(std::string(300, 'c'), 3), std::string(200, 'c')},
  };
  for (const auto& c : cases) {
    const auto first = uniqueExportURL(dir.path(), c.stem);
    const std::string name = first.filename().string();
    // The name already includes ".mp4", so the stem may take at most 255 - 9 - 4 = 242 bytes.
    EXPECT_LE(name.size() + 9, 255u) << c.what;  // room for "_" and eight digits
    EXPECT_EQ(name.substr(0, c.kept.size()), c.kept) << c.what;
    EXPECT_EQ(first.extension(), ".mp4") << c.what;
    const std::string clipped = first.stem().string();
    ASSERT_LE(clipped.size(), c.stem.size()) << c.what;
    EXPECT_EQ(c.stem.substr(0, clipped.size()), clipped) << c.what;
    if (clipped.size() < c.stem.size()) {
      EXPECT_NE(static_cast<unsigned char>(c.stem[clipped.size()]) & 0xC0, 0x80) << c.what << ": a character cut";
    }
    test::writeFile(first, "");
    ASSERT_TRUE(std::filesystem::exists(first)) << c.what;
    const auto second = uniqueExportURL(dir.path(), c.stem);
    EXPECT_NE(second, first) << c.what;
    // The counter follows the same clipped stem, so adding a suffix does not shorten it further.
    EXPECT_EQ(second.stem().string(), first.stem().string() + "_01") << c.what;
  }
  // Past 999 clashes the random suffix fits too.
  const std::string stem(300, 'r');
  // The clashes must be built from the clipped stem, because names made from all 300 characters
  // would be too long to create.
  const auto base = uniqueExportURL(dir.path(), stem).stem().string();
  touch(base + ".mp4");
  for (int n = 1; n <= 999; ++n) touch(base + "_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".mp4");
  const auto last = uniqueExportURL(dir.path(), stem);
  EXPECT_TRUE(std::regex_match(last.filename().string(), std::regex("r+_[0-9A-F]{8}\\.mp4")));
  EXPECT_LE(last.filename().string().size(), 255u);
  test::writeFile(last, "");
  EXPECT_TRUE(std::filesystem::exists(last));
}

TEST(ExportFileNaming, ChunkStemsOfALongBaseKeepTheirNumber) {
  const std::string stem = exportChunkStem(std::string(300, 'b'), 12);
  EXPECT_EQ(stem.substr(stem.size() - 8), "_chunk12");
  // The base is shortened before the number is added. The result leaves room for "_" with eight
  // digits and ".mp4", so choosing a free name need not cut the number off.
  EXPECT_LE(stem.size() + 9 + 4, 255u);
}

TEST_F(UniqueExportURL, EmptyStemFallsBackToTheDefaultName) {
  const auto name = uniqueExportURL(dir.path(), "  ").filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex("vorna_\\d{4}_\\d{2}_\\d{2}\\.mp4"))) << name;
  // A folder that does not exist holds no clashes, so the plain name is returned without an error.
  EXPECT_EQ(uniqueExportURL(dir / "missing", "B"), dir / "missing" / "B.mp4");
}

}  // namespace
}  // namespace vorna
