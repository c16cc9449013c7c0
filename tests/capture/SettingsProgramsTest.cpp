// The desktop's sound settings: looked up on a PATH of the test's own folders, where small
// scripts stand in for the settings programs, and started for real, without a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "capture/PrivacySettingsPanes.hpp"
#include "capture/StandInProgram.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

class SettingsPrograms : public test::TempDirTest {};

TEST_F(SettingsPrograms, TheFirstKnownProgramOnThePathIsTheSoundSettings) {
  const auto folder = [&](const char* name) { return (dir / name).string(); };
  test::StandInProgram gnome(dir / "gnome", "gnome-control-center");
  test::StandInProgram kde(dir / "kde", "systemsettings");
  test::StandInProgram pavucontrol(dir / "mixer", "pavucontrol");
  test::StandInProgram laterPavucontrol(dir / "later", "pavucontrol");
  // Not programs: a folder and a file that may not be run.
  std::filesystem::create_directories(dir / "folder" / "pavucontrol");
  test::writeFile(dir / "plain" / "pavucontrol", "#!/bin/sh\n");
  ::chmod((dir / "plain" / "pavucontrol").c_str(), 0644);

  struct Case {
    const char* what;
    std::string path;
    std::optional<SettingsProgram> expected;
  };
  const Case cases[] = {
      {"GNOME first", folder("mixer") + ":" + folder("kde") + ":" + folder("gnome"),
       SettingsProgram{gnome.path().string(), {"sound"}}},
      {"then KDE", folder("mixer") + ":" + folder("kde"), SettingsProgram{kde.path().string(), {"kcm_pulseaudio"}}},
      {"then the mixer", folder("mixer"), SettingsProgram{pavucontrol.path().string(), {}}},
      {"the first folder that has it", folder("later") + ":" + folder("mixer"),
       SettingsProgram{laterPavucontrol.path().string(), {}}},
      {"empty entries are skipped", "::" + folder("mixer") + ":", SettingsProgram{pavucontrol.path().string(), {}}},
      {"a folder or a file that may not be run is no program", folder("folder") + ":" + folder("plain"), std::nullopt},
      {"nothing known", folder("nowhere"), std::nullopt},
      {"an empty PATH", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(findSoundSettings(c.path), c.expected) << c.what;
}

// Only the microphone has settings here, and only where a program was found; opening them
// starts it detached with its arguments as they are: a folder name full of shell syntax is
// never read by a shell.
TEST_F(SettingsPrograms, TheMicrophonePaneStartsTheProgramWithoutAShell) {
  const std::filesystem::path odd = dir / "a b;$(touch pwned)'\"";
  test::StandInProgram gnome(odd, "gnome-control-center", dir.path());
  PrivacySettingsPanes panes(findSoundSettings(odd.string()));
  for (PrivacyPane pane : {PrivacyPane::screenRecording, PrivacyPane::camera, PrivacyPane::accessibility}) {
    EXPECT_FALSE(panes.canOpen(pane));
    EXPECT_FALSE(panes.open(pane));
  }
  EXPECT_EQ(gnome.arguments(), std::nullopt) << "nothing started";

  ASSERT_TRUE(panes.canOpen(PrivacyPane::microphone));
  EXPECT_TRUE(panes.open(PrivacyPane::microphone));
  EXPECT_EQ(gnome.awaitArguments(), (std::vector<std::string>{"sound"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_EQ(panes.requestCount(PrivacyPane::microphone), 1U);
  EXPECT_EQ(panes.lastRequested(), PrivacyPane::microphone);
}

TEST_F(SettingsPrograms, WithoutAProgramNothingOpens) {
  PrivacySettingsPanes none(findSoundSettings((dir / "empty").string()));
  EXPECT_FALSE(none.canOpen(PrivacyPane::microphone));
  EXPECT_FALSE(none.open(PrivacyPane::microphone));
  EXPECT_EQ(none.requestCount(PrivacyPane::microphone), 1U) << "the request is still counted";

  // A program that has gone since it was found does not start.
  PrivacySettingsPanes gone(SettingsProgram{(dir / "gone" / "pavucontrol").string(), {}});
  ASSERT_TRUE(gone.canOpen(PrivacyPane::microphone));
  EXPECT_FALSE(gone.open(PrivacyPane::microphone));
}

}  // namespace
}  // namespace vorna
