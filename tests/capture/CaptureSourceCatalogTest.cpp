// The catalogue's rules on given content, and its mapping of what the backends report.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture/CaptureSourceCatalog.hpp"
#include "capture/CatalogText.hpp"

namespace vorna {
namespace {

// The defaults, on screen and layer 0, describe an ordinary window, so a test spells out only the
// field it is about.
ShareableWindow window(std::uint32_t id, std::string title, std::optional<ShareableApplication> app, Rect frame,
                       bool onScreen = true, int layer = 0) {
  ShareableWindow w;
  w.windowID = id;
  w.title = std::move(title);
  w.owningApplication = std::move(app);
  w.frame = frame;
  w.isOnScreen = onScreen;
  w.windowLayer = layer;
  return w;
}

// A window the user chose in the desktop's dialog, as a Wayland session lists it.
ShareableWindow chosenWindow(Rect frame) {
  ShareableWindow w = window(1, "Window", std::nullopt, frame);
  w.isChosenByUser = true;
  return w;
}

// The name comes first here, but the aggregate below is filled as pid, bundle, name; a change to
// the order of its fields must be followed in the return.
ShareableApplication app(std::string name, std::optional<std::string> bundle = std::nullopt,
                         std::optional<std::int32_t> pid = std::nullopt) {
  return {pid, std::move(bundle), std::move(name)};
}

TEST(CaptureSourceCatalog, DisplaysAreNumberedInTheirOrder) {
  ShareableContent content;
  // The number in the name comes from the position, not from the id: the display 69733378 is still
  // Display 1. The second display's fractional size shows rounding to the nearest whole number,
  // 2560.4 to 2560 and 1439.6 to 1440.
  content.displays = {{69733378, Rect(0, 0, 1512, 982)}, {2, Rect(1512, 0, 2560.4, 1439.6)}};
  const auto options = CaptureSourceCatalog::screenSourceOptions(content);
  ASSERT_EQ(options.size(), 2U);
  EXPECT_EQ(options[0].id, "display-69733378");
  EXPECT_EQ(options[0].displayName, "Display 1");
  EXPECT_EQ(options[0].detail, "1512x982");
  EXPECT_EQ(options[0].displayID, 69733378U);
  EXPECT_EQ(options[1].id, "display-2");
  EXPECT_EQ(options[1].displayName, "Display 2");
  EXPECT_EQ(options[1].detail, "2560x1440");
  EXPECT_FALSE(options[1].windowID || options[1].windowFrame || options[1].applicationName);
}

TEST(CaptureSourceCatalog, WindowFilterBoundaries) {
  struct Case {
    const char* name;
    ShareableWindow window;
    bool capturable;
  };
  // Well above 120 by 80, so in the rows that use it the size cannot be the reason for a refusal.
  const Rect ok(0, 0, 300, 200);
  const Case cases[] = {
      {"exactly 120 by 80", window(1, "Notes", app("Notes"), Rect(0, 0, 120, 80)), true},
      {"119 wide", window(1, "Notes", app("Notes"), Rect(0, 0, 119, 80)), false},
      {"79 high", window(1, "Notes", app("Notes"), Rect(0, 0, 120, 79)), false},
      {"blank title", window(1, " \n\t\u3000", app("Notes"), ok), false},
      {"no application", window(1, "Notes", std::nullopt, ok), true},
      // Whatever a title or an application says, a titled window of another process is listed.
      {"title with a system word", window(1, "My WallPaper notes", app("Notes"), ok), true},
      {"title naming the cursor", window(1, "Cursor styles.md", app("Editor"), ok), true},
      {"title naming offscreen", window(1, "Offscreen render notes", app("Editor"), ok), true},
      {"application named Dock", window(1, "Notes", app("Dock", "dock"), ok), true},
      {"our own window", window(1, "Vorna", app("vorna", "vorna", 4242), ok), false},
      {"another process", window(1, "Notes", app("notes", "notes", 4243), ok), true},
      // The user chose it, whatever its size says (none yet: KDE tells none).
      {"chosen by the user, of no size known", chosenWindow(Rect()), true},
      {"chosen by the user, 100 by 60", chosenWindow(Rect(0, 0, 100, 60)), true},
  };
  for (const Case& c : cases) {
    // 4242 is passed as our own process id, so the application with that pid is refused; one
    // without a pid, as app("Notes") gives, passes this check.
    EXPECT_EQ(CaptureSourceCatalog::isCapturableWindow(c.window, 4242), c.capturable) << c.name;
  }
}

// Two windows alike in application, title and frame are one window listed twice on X11, but
// two sources where the user chose each in the desktop's dialog (two "Window"s of one size).
TEST(CaptureSourceCatalog, WindowsAlikeAreListedOnceUnlessTheUserChoseEach) {
  struct Case {
    const char* what;
    bool chosen;
    std::size_t listed;
  };
  const Case cases[] = {{"reported by the platform", false, 1}, {"chosen by the user", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShareableContent content;
    for (std::uint32_t id : {7U, 8U}) {
      // The two differ in their id alone, so the id must not count in deciding whether windows are
      // alike; otherwise the platform's case would list 2.
      ShareableWindow alike = window(id, "Window", std::nullopt, Rect(0, 0, 250, 250));
      alike.isChosenByUser = c.chosen;
      content.windows.push_back(alike);
    }
    EXPECT_EQ(CaptureSourceCatalog::screenSourceOptions(content).size(), c.listed);
  }
}

TEST(CaptureSourceCatalog, IdentityKeyRoundsTheFrame) {
  // Halves round away from zero: 10.5 becomes 11 and -2.5 becomes -3, while 799.4 and 600.49 go
  // down to 799 and 600. The spaces around Draft are trimmed from the key.
  const auto w = window(1, "  Draft  ", app("Writer", "org.example.writer"), Rect(10.5, -2.5, 799.4, 600.49));
  EXPECT_EQ(CaptureSourceCatalog::windowIdentityKey(w), "org.example.writer|Writer|Draft|11x-3x799x600");
  EXPECT_EQ(CaptureSourceCatalog::windowIdentityKey(window(1, "x", std::nullopt, Rect(0, 0, 1, 1))), "||x|0x0x1x1");
  // Canonically equal titles are one entry.
  EXPECT_EQ(CaptureSourceCatalog::windowIdentityKey(window(1, "e\xCC\x81", std::nullopt, Rect(0, 0, 1, 1))),
            CaptureSourceCatalog::windowIdentityKey(window(2, "\xC3\xA9", std::nullopt, Rect(0, 0, 1, 1))));
}

TEST(CaptureSourceCatalog, WindowWithoutApplicationIsCalledApp) {
  // windowOption() maps and does not filter: this window of 3 by 4 gets an option, though
  // isCapturableWindow() would refuse it.
  const auto option = CaptureSourceCatalog::windowOption(window(77, "  ", std::nullopt, Rect(1, 2, 3, 4)));
  EXPECT_EQ(option.id, "window-77");
  EXPECT_EQ(option.displayName, "App");  // empty trimmed title falls back to the application name
  EXPECT_EQ(option.detail, "App");
  EXPECT_EQ(option.applicationName, "App");
  EXPECT_FALSE(option.processID || option.bundleIdentifier || option.displayID || option.deviceID);
  EXPECT_EQ(option.windowFrame, Rect(1, 2, 3, 4));
}

TEST(CaptureSourceCatalog, OrderIsNaturalCodePointOrderAfterNormalisation) {
  const Rect f(0, 0, 300, 200);
  // Upper-case Z (0x5A) comes before lower-case c (0x63), so letters are compared by code point
  // and case is not folded.
  EXPECT_TRUE(CaptureSourceCatalog::windowOrder(window(1, "", app("Zoom"), f), window(2, "", app("calendar"), f)));
  // A missing application sorts as an empty name. If it sorted under its fallback name App, it
  // would come after A, a prefix of App, and this would fail.
  EXPECT_TRUE(CaptureSourceCatalog::windowOrder(window(1, "", std::nullopt, f), window(2, "", app("A"), f)));
  // Untrimmed titles: a leading space sorts first.
  EXPECT_TRUE(CaptureSourceCatalog::windowOrder(window(1, " b", app("A"), f), window(2, "a", app("A"), f)));
  // Canonically equal titles are not ordered either way.
  const auto composed = window(1, "\xC3\xA9", app("A"), f);
  const auto decomposed = window(2, "e\xCC\x81", app("A"), f);
  // Neither is before the other, which a sort takes as equal. Comparing raw bytes would order
  // them, as 0xC3 is greater than the 0x65 of the plain e.
  EXPECT_FALSE(CaptureSourceCatalog::windowOrder(composed, decomposed));
  EXPECT_FALSE(CaptureSourceCatalog::windowOrder(decomposed, composed));
  // The composed letter is code point 0xE9, after f at 0x66. Split into e and an accent it would
  // start with 0x65 and sort before f, so 1 shows that texts are compared in their composed form.
  EXPECT_EQ(catalog_text::plainCompare("\xC3\xA9", "f"), 1);
}

// Numbers in titles and names count by their value: twenty terminals are listed 1, 2 ... 10 ...
// 20, not 1, 10 ... 19, 2, 20.
TEST(CaptureSourceCatalog, NumberedWindowsAreListedByTheirNumber) {
  ShareableContent content;
  const Rect f(0, 0, 300, 200);
  std::vector<std::string> expected;
  for (int n = 1; n <= 20; ++n) expected.push_back("Terminal " + std::to_string(n));
  // Handed over in text order, as a window list sorted as text would be.
  std::vector<std::string> asText = expected;
  std::sort(asText.begin(), asText.end());
  std::uint32_t id = 1;
  // The ids rise in text order too, so a list left as handed over, or sorted by id, gives 1, 10,
  // 11 and fails.
  for (const std::string& title : asText) content.windows.push_back(window(id++, title, app("Term"), f));
  std::vector<std::string> listed;
  for (const CaptureSourceOption& option : CaptureSourceCatalog::screenSourceOptions(content))
    if (option.kind == SourceKind::windowCapture) listed.push_back(option.displayName);
  EXPECT_EQ(listed, expected);

  struct Case {
    const char* what;
    const char* a;
    const char* b;
    int order;
  };
  // The order is the exact result, -1, 0 or 1, for a against b. Leading zeros break a tie only
  // when the rest is equal: Take 7 precedes Take 007, yet Take 007 b precedes Take 7 c because b
  // comes before c. The first long number is more than 64 bits can hold, and still comes after the
  // shorter one of nines, which plain text order would put last.
  const Case cases[] = {
      {"a number by its value", "Window 9", "Window 10", -1},
      {"numbers anywhere", "v2.10 notes", "v2.9 notes", 1},
      {"the text around a number still counts", "Draft 2", "Notes 1", -1},
      {"equal values: fewer leading zeros first", "Take 7", "Take 007", -1},
      {"equal values: the rest decides first", "Take 007 b", "Take 7 c", -1},
      {"capitals before small letters, as before", "Zoom 1", "calendar 1", -1},
      {"a number before a letter", "Chapter 1", "Chapter A", -1},
      {"a prefix first", "Log", "Log 2", -1},
      {"long numbers", "Build 123456789012345678901", "Build 99999999999999999999", 1},
      {"canonically equal texts", "Caf\xC3\xA9 2", "Cafe\xCC\x81 2", 0},
      {"the same text", "Window 12", "Window 12", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(catalog_text::naturalCompare(c.a, c.b), c.order);
    // Swapping the texts must turn the sign, or a sort could get contradictory answers; for equal
    // texts 0 stays 0.
    EXPECT_EQ(catalog_text::naturalCompare(c.b, c.a), -c.order);
  }
  EXPECT_TRUE(CaptureSourceCatalog::windowOrder(window(1, "Page 3", app("A"), f), window(2, "Page 12", app("A"), f)));
  // The application's name decides before the title: App 2 precedes App 10 by number, though its
  // title x comes after a.
  EXPECT_TRUE(CaptureSourceCatalog::windowOrder(window(1, "x", app("App 2"), f), window(2, "a", app("App 10"), f)));
}

TEST(CaptureSourceCatalog, CamerasAndMicrophonesFromTheirBackends) {
  struct FakeCameras : CameraDeviceEnumerator {
    std::vector<CameraDevice> cameras() override {
      return {{"usb-Acme_Cam_01-video-index0", "Acme Cam"}, {"/dev/video4", "Loopback"}};
    }
  };
  struct FakeMicrophones : MicrophoneEnumerator {
    std::vector<MicrophoneDevice> microphones(std::stop_token) override {
      return {{"alsa_input.usb", "USB Microphone"}};
    }
  };
  struct NoScreens : ShareableContentProvider {
    std::optional<ShareableContent> currentContent() override { return std::nullopt; }
  };
  const CaptureSourceCatalog catalog(std::make_unique<NoScreens>(), std::make_unique<FakeCameras>(),
                                     std::make_unique<FakeMicrophones>());

  const auto cameras = catalog.cameraSourceOptions();
  ASSERT_EQ(cameras.size(), 2U);
  CaptureSourceOption expected;
  expected.id = "camera-usb-Acme_Cam_01-video-index0";
  expected.kind = SourceKind::cameraCapture;
  expected.displayName = "Acme Cam";
  expected.detail = "Camera";
  expected.deviceID = "usb-Acme_Cam_01-video-index0";
  EXPECT_EQ(cameras[0], expected);
  EXPECT_EQ(cameras[1].id, "camera-/dev/video4");

  // A microphone's id is passed on without a prefix, unlike a camera's.
  EXPECT_EQ(catalog.audioInputOptions(), (std::vector<AudioInputDefinition>{{"alsa_input.usb", "USB Microphone"}}));
  EXPECT_TRUE(catalog.screenSourceOptions().empty());  // no display server: nothing, and no error
}

// -- Finding the live window of a window slot --

class FindShareableWindow : public ::testing::Test {
 protected:
  // The editor, pid 100, owns windows 1 to 4, but 1 is off screen and 2 is on layer 3, which
  // leaves 3 and 4 as its candidates. Windows 5 and 6 share the title Letter under another
  // application and under none, so a match by title alone could pick the wrong window.
  void SetUp() override {
    const auto editor = app("Editor", "org.example.editor", 100);
    content.windows = {
        window(1, "Draft — Editor", editor, Rect(0, 0, 400, 300), /*onScreen=*/false),
        window(2, "Palette", editor, Rect(0, 0, 200, 200), true, /*layer=*/3),
        window(3, "Notes", editor, Rect(500, 0, 400, 300)),
        window(4, "Letter", editor, Rect(1000, 500, 400, 300)),
        window(5, "Letter", app("Other", "org.example.other", 200), Rect(0, 0, 400, 300)),
        window(6, "Letter", std::nullopt, Rect(0, 0, 400, 300)),
    };
  }

  SourceDefinition slot(std::optional<std::uint32_t> windowID, std::string displayName) const {
    auto d = SourceDefinition::placeholder(SourceID::source1);
    d.kind = SourceKind::windowCapture;
    d.windowID = windowID;
    d.displayName = std::move(displayName);
    return d;
  }

  std::optional<std::uint32_t> find(const SourceDefinition& d) const {
    const auto found = CaptureSourceCatalog::findShareableWindow(content, d);
    return found ? std::optional(found->windowID) : std::nullopt;
  }

  ShareableContent content;
};

TEST_F(FindShareableWindow, AKnownIdWinsWhateverItsState) {
  // No window has the title "anything", so only the id can lead to these two.
  EXPECT_EQ(find(slot(1, "anything")), 1U);  // off screen
  EXPECT_EQ(find(slot(2, "anything")), 2U);  // layer 3
}

TEST_F(FindShareableWindow, AGoneIdFallsBackToTheApplicationAndTitle) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> pid;
    std::optional<std::string> bundle;
    std::optional<std::string> appName;
    std::string title;
    std::optional<Rect> frame;
    std::optional<std::uint32_t> expected;
  };
  // In the nearest-centre row the slot's centre is 1100, 550. Window 4's centre at 1200, 650 is
  // about 141 away, window 3's at 700, 150 about 566. The off-screen draft is skipped although its
  // title is exact, and with no frame given the first candidate, 3, is taken. No window has the
  // pid 999, so the bundle decides there.
  const Case cases[] = {
      {"exact title via pid", 100, {}, {}, "Letter", {}, 4U},
      {"exact title via bundle", {}, "org.example.editor", {}, "Letter", {}, 4U},
      {"exact title via name", {}, {}, "Editor", "Letter", {}, 4U},
      {"other application", 200, {}, {}, "Letter", {}, 5U},
      {"off-screen and floating windows are no candidates", 100, {}, {}, "Draft — Editor", {}, 3U},
      {"candidate title contains the name, any case", 100, {}, {}, "NOTE", {}, 3U},
      {"name contains the candidate title", 100, {}, {}, "Letter (copy)", {}, 4U},
      {"no title match: nearest centre", 100, {}, {}, "Gone", Rect(900, 400, 400, 300), 4U},
      {"no title match and no frame: first candidate", 100, {}, {}, "Gone", {}, 3U},
      {"pid mismatch, bundle matches", 999, "org.example.editor", {}, "Letter", {}, 4U},
      {"empty application name matches nothing", {}, {}, "", "Letter", {}, {}},
      {"no application fields at all", {}, {}, {}, "Letter", {}, {}},
  };
  for (const Case& c : cases) {
    // No window has this id, so the search goes on to the application fields. They are assigned
    // even where a row leaves them unset, which clears whatever the slot held before.
    auto d = slot(424242, c.title);
    d.processID = c.pid;
    d.bundleIdentifier = c.bundle;
    d.applicationName = c.appName;
    d.windowFrame = c.frame;
    EXPECT_EQ(find(d), c.expected) << c.name;
  }
}

TEST_F(FindShareableWindow, EquallyNearCandidatesKeepTheEarliest) {
  const auto editor = app("Editor", {}, 100);
  content.windows = {window(10, "A", editor, Rect(0, 0, 100, 100)), window(11, "B", editor, Rect(200, 0, 100, 100))};
  // Zed contains neither A nor B, in any case, so no title matches and the frame has to decide.
  auto d = slot(std::nullopt, "Zed");
  d.processID = 100;
  d.windowFrame = Rect(100, 0, 100, 100);  // centre 150: 100 from each
  EXPECT_EQ(find(d), 10U);
}

TEST_F(FindShareableWindow, AnEmptyDisplayNameMatchesNoTitle) {
  auto d = slot(std::nullopt, "");
  d.processID = 100;
  // This is the frame of window 4, the second candidate. A match on the empty name, which every
  // title contains, would stop at window 3.
  d.windowFrame = Rect(1000, 500, 400, 300);
  EXPECT_EQ(find(d), 4U);  // found by frame, not by "contains the empty name"
}

}  // namespace
}  // namespace vorna
