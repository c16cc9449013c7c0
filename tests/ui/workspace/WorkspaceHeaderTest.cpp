// The workspace header on the real screen: the logo as the way home, and the two badges
// following the model's state and autosave texts, read back from grabs.
#include <gtest/gtest.h>

#include <QToolTip>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/style/VornaLogo.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "ui/workspace/WorkspaceStatusBadges.hpp"

namespace vorna::test {
namespace {

using WorkspaceHeaderTest = WorkspaceScreenTest;

// How many pixels of `image` lie within 40 of `colour` on every channel.
int pixelsNear(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (colourDistance(image.pixel(x, y), colour.rgb()) < 40) ++count;
  return count;
}

QImage grabOf(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(WorkspaceHeaderTest, TheLogoIsTheWayHomeOverItsWholeFrame) {
  int homeRequests = 0;
  RecordingWorkspaceView& s = show(makeExportModel(), [&] { ++homeRequests; });
  WorkspaceLogoButton& logo = s.header().logo();
  EXPECT_EQ(logo.height(), WorkspaceLogoButton::kHeight);
  EXPECT_EQ(logo.accessibleName(), "Vorna");
  ASSERT_EQ(vornaLogoImage().pixelColor(0, 0).alpha(), 0) << "the corner of the mark is transparent";
  // The same logo as the home screen's: the accent square with its white V, the name beside.
  const QImage header = grabOf(logo);
  saveGrabForReview(header, "workspace-header-logo");
  const int h = logo.height();
  EXPECT_EQ(logo.width(), vornaLogoWidth(h));
  EXPECT_LE(colourDistance(header.pixel(int(0.5 * h), int(0.12 * h)), VornaPalette::accent().rgb()), 24);
  EXPECT_LE(colourDistance(header.pixel(int(0.32 * h), int(0.28 * h)), qRgb(255, 255, 255)), 24);
  EXPECT_GT(pixelsNear(header.copy(int(1.3 * h), 0, logo.width() - int(1.3 * h), h), Qt::white), h * h / 3);

  clickAt(inScreen(logo, QPoint(1, 1)));
  EXPECT_EQ(homeRequests, 1);
  clickAt(centreOf(logo));
  EXPECT_EQ(homeRequests, 2);

  QTest::mouseMove(window(), centreOf(logo));
  QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
  EXPECT_EQ(QToolTip::text(), "Home");
  QToolTip::hideText();
}

TEST_F(WorkspaceHeaderTest, WithoutAWayHomeTheLogoIsOnlyAPicture) {
  RecordingWorkspaceView& s = show(makeExportModel());
  WorkspaceLogoButton& logo = s.header().logo();
  const RecordingState before = model->recordingState();
  clickAt(inScreen(logo, QPoint(1, 1)));
  clickAt(centreOf(logo));
  EXPECT_FALSE(logo.isDown());
  EXPECT_EQ(model->recordingState(), before);
  EXPECT_EQ(logo.accessibleName(), "Vorna");
  EXPECT_TRUE(logo.toolTip().isEmpty());
  QTest::mouseMove(window(), centreOf(logo) + QPoint(1, 0));
  QTest::qWait(1500);
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(WorkspaceHeaderTest, TheRecordingBadgeShowsEachStateWithItsDot) {
  struct Case {
    RecordingState state;
    const char* label;
    QColor dot;
  };
  const QColor grey = workspaceSecondaryTextColor();
  const Case cases[] = {
      {RecordingState::idle, "Idle", grey},
      {RecordingState::countdown, "Countdown", grey},
      {RecordingState::recording, "Recording", VornaPalette::systemRed()},
      {RecordingState::paused, "Paused", VornaPalette::systemOrange()},
      {RecordingState::playback, "Playback", VornaPalette::accent()},
      {RecordingState::exporting, "Exporting", VornaPalette::systemPurple()},
      {RecordingState::recovery, "Recovery", grey},
  };
  RecordingWorkspaceView& s = show(makeExportModel());
  RecordingStatusBadge& badge = s.header().recordingBadge();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    model->setRecordingState(c.state);
    EXPECT_EQ(badge.accessibleName(), c.label);
    EXPECT_EQ(recordingStatusLabel(c.state), c.label);
    const QImage image = grabOf(badge);
    // The dot's middle: 12 in from the leading edge, 4 more to its centre.
    const QRgb dot = image.pixel(16, image.height() / 2);
    // A grey dot is the secondary colour over the badge's own dark capsule.
    const QRgb expected = c.dot.alpha() == 255 ? c.dot.rgb()
                                               : qRgb(int(c.dot.alphaF() * 255 + (1 - c.dot.alphaF()) * 20),
                                                      int(c.dot.alphaF() * 255 + (1 - c.dot.alphaF()) * 20),
                                                      int(c.dot.alphaF() * 255 + (1 - c.dot.alphaF()) * 21));
    EXPECT_LE(colourDistance(dot, expected), 12) << std::hex << dot;
    if (c.state == RecordingState::paused) saveGrabForReview(grab(), "workspace-header-paused");
  }

  // From the end of the countdown until the take records: "Starting…", with the grey dot, in
  // whatever state the start began.
  for (const RecordingState state : {RecordingState::countdown, RecordingState::paused}) {
    model->setRecordingState(state);
    WorkspaceHeaderValues starting = s.header().values();
    starting.isTakeStarting = true;
    s.header().setValues(starting);
    EXPECT_EQ(badge.accessibleName(), "Starting…");
    EXPECT_TRUE(badge.isTakeStarting());
    QCoreApplication::processEvents();  // the header lays the wider badge out
    const QImage image = grabOf(badge);
    EXPECT_LE(
        colourDistance(image.pixel(16, image.height() / 2),
                       qRgb(int(0.55 * 255 + 0.45 * 20), int(0.55 * 255 + 0.45 * 20), int(0.55 * 255 + 0.45 * 21))),
        12);
    EXPECT_GE(badge.width(), badge.sizeHint().width()) << "the longer text is not cut";
    saveGrabForReview(grab(), "workspace-header-starting");
  }
}

TEST_F(WorkspaceHeaderTest, TheAutosaveBadgeShowsItsTextVerbatimAndTurnsOrangeWhileRecovered) {
  RecordingWorkspaceView& s = show(makeExportModel());
  AutosaveStatusBadge& badge = s.header().autosaveBadge();

  model->restore().setAutosaveStatus("Autosaved");
  model->restore().setHasRecoveredAutosave(false);
  EXPECT_EQ(badge.status(), "Autosaved");
  EXPECT_EQ(badge.symbolName(), "checkmark.icloud");
  EXPECT_EQ(pixelsNear(grabOf(badge), VornaPalette::systemOrange()), 0);

  model->restore().setHasRecoveredAutosave(true);
  EXPECT_EQ(badge.symbolName(), "arrow.clockwise.icloud");
  EXPECT_GT(pixelsNear(grabOf(badge), VornaPalette::systemOrange()), 20) << "symbol and text in orange";
  saveGrabForReview(grabOf(s.header()), "workspace-header-recovered");

  // Any text, the empty one too, stands as given; the badge keeps its capsule.
  const int emptyWidth = [&] {
    model->restore().setAutosaveStatus("");
    return badge.width();
  }();
  EXPECT_EQ(badge.status(), "");
  EXPECT_GT(emptyWidth, 24);
  model->restore().setAutosaveStatus("%1 <b>not markup</b>");
  EXPECT_EQ(badge.status(), "%1 <b>not markup</b>");
  EXPECT_GT(badge.sizeHint().width(), emptyWidth);
}

// The frames a take's screen lost: an orange capsule with the model's text, beside the capture
// alert, gone when the text is.
TEST_F(WorkspaceHeaderTest, TheFrameLossBadgeShowsTheLostFramesAndGoesWithThem) {
  RecordingWorkspaceView& s = show(makeExportModel());
  CaptureAlertBadge& badge = s.header().frameLossBadge();
  EXPECT_TRUE(badge.isHidden());

  model->setRecordingState(RecordingState::recording);
  const std::string text = "Dropped 68.7%\nDisplay 1: 412 of 600 frames (68.7%)";
  model->setFrameLossStatus(text);
  QTRY_VERIFY_WITH_TIMEOUT(badge.isVisible(), 5000);
  // The headline, whole, in the header; each slot's figures in its tooltip.
  EXPECT_EQ(badge.text().toStdString(), "Dropped 68.7%");
  EXPECT_EQ(badge.toolTip().toStdString(), text);
  EXPECT_LE(badge.sizeHint().width(), badge.width());
  const QImage header = grabOf(s.header());
  saveGrabForReview(header, "workspace-header-frame-loss");
  const QImage capsule = grabOf(badge);
  // Its sign and text in the alert colour.
  EXPECT_GT(pixelsNear(capsule, VornaPalette::systemOrange()), capsule.width() * capsule.height() / 40);
  // It sits in the header, clear of the recording badge.
  EXPECT_FALSE(badge.geometry().intersects(s.header().recordingBadge().geometry()));

  model->setFrameLossStatus("");
  QTRY_VERIFY_WITH_TIMEOUT(badge.isHidden(), 5000);
}

// A take losing frames counts on in the badge many times a second: assistive technology is
// told the new figures once a pause at most, new words at once, and the name ends on the
// figures the badge shows once they stop.
TEST_F(WorkspaceHeaderTest, TheFrameLossBadgesNameFollowsItsFiguresWithoutFloodingAndEndsOnTheLast) {
  CaptureAlertBadge badge;
  badge.setText(QStringLiteral("Dropped 3.4%"));
  EXPECT_EQ(badge.accessibleName(), QStringLiteral("Dropped 3.4%"));
  badge.setText(QStringLiteral("Dropped 3.5%"));
  badge.setText(QStringLiteral("Dropped 3.6%"));
  EXPECT_EQ(badge.text(), QStringLiteral("Dropped 3.6%"));
  EXPECT_EQ(badge.accessibleName(), QStringLiteral("Dropped 3.4%"));
  // The figures stop: the name follows them after the pause.
  QTRY_COMPARE_WITH_TIMEOUT(badge.accessibleName(), QStringLiteral("Dropped 3.6%"), 10000);
  // New words are told at once.
  badge.setText(QStringLiteral("Take dropped 3.7%"));
  EXPECT_EQ(badge.accessibleName(), QStringLiteral("Take dropped 3.7%"));
}

}  // namespace
}  // namespace vorna::test
