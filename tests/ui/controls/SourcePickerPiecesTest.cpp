/*
 * Shows the pieces of the source picker at fixed widths and checks them in two ways: by what the
 * widgets report, such as shown text, tool tips and signals, and by pixels sampled from a grab. A
 * piece gets its state first and is then sized from its own size hint. Sampled colours are
 * compared with a palette colour blended over the panel background, within a small tolerance.
 * Signal spies watch the clicks, which keeps what a piece reports apart from what it changes in
 * itself.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ControlsTestSupport.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/controls/IconTileButton.hpp"
#include "ui/controls/SourcePickerContent.hpp"
#include "ui/controls/SourcePickerOptionRow.hpp"
#include "ui/controls/SourcePreviewErrorView.hpp"

namespace vorna {
namespace {

using test::grabOf;
using test::showOnPanel;

// The option's id is derived from the window number, so 7 gives "window-7"; a test that needs the
// two to disagree overwrites id afterwards.
CaptureSourceOption windowOption(std::string title, std::uint32_t windowID) {
  CaptureSourceOption option;
  option.id = "window-" + std::to_string(windowID);
  option.kind = SourceKind::windowCapture;
  option.displayName = std::move(title);
  option.detail = "Terminal";
  option.windowID = windowID;
  return option;
}

TEST(SourcePreviewErrorView, GearOnlyForABoundSourceAndTheMessageCutAfterTwoLines) {
  SourcePreviewErrorView strip;
  // The message has to be too long for two lines at the 300 pixel width used below, otherwise
  // there would be no cut and no ellipsis to check.
  strip.setState(QStringLiteral("The preview of this source could not start because the display server refused the "
                                "capture of the chosen window, which may have closed or moved to another screen."),
                 false);
  showOnPanel(strip, {300, strip.sizeHint().height()});
  EXPECT_FALSE(strip.settingsButton()->isVisible()) << "an unbound slot has no settings to open";
  const QStringList lines = strip.messageLabel()->shownLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  // Four pixels in from the left edge at half height, the grab shows the strip's own fill: the
  // warning colour at a tenth over the panel.
  const QRgb fill = grabOf(strip).pixel(4, strip.height() / 2);
  EXPECT_LE(test::colourDistance(fill, test::blend(VornaPalette::warning(), 0.1, VornaPalette::panelBackground())), 3);

  strip.setState(QStringLiteral("Screen capture is not allowed"), true);
  // Lets the layout events posted by the state change run, so the button's visibility and size are
  // read after they have settled.
  QCoreApplication::processEvents();
  ASSERT_TRUE(strip.settingsButton()->isVisible());
  EXPECT_EQ(strip.settingsButton()->toolTip(), "Open privacy settings");
  EXPECT_EQ(strip.settingsButton()->size(), QSize(28, 24));
  QSignalSpy opened(&strip, &SourcePreviewErrorView::openSettings);
  QTest::mouseClick(strip.settingsButton(), Qt::LeftButton);
  EXPECT_EQ(opened.count(), 1);
}

TEST(SourcePickerOptionRow, OutsideNamesAreLiteralAndTheSelectionShows) {
  // The title looks like markup on purpose: both the drawn name and the accessible name must keep
  // the tags as typed characters.
  SourcePickerOptionRow plain(windowOption("<b>x</b>", 7), false);
  showOnPanel(plain, {260, plain.sizeHint().height()});
  test::saveGrabForReview(grabOf(plain), "option-row");
  EXPECT_EQ(plain.shownName(), "<b>x</b>");
  EXPECT_EQ(plain.accessibleName(), "<b>x</b>");
  EXPECT_EQ(plain.property("symbolName").toString(), "rectangle.on.rectangle");
  const QColor panel = VornaPalette::panelBackground();
  EXPECT_LE(test::colourDistance(grabOf(plain).pixel(4, plain.height() / 2), test::blend(Qt::white, 0.045, panel)), 3);

  // One title covers two rules: its line break is shown as a space, and at 260 pixels the rest is
  // cut with an ellipsis.
  SourcePickerOptionRow selected(windowOption("A title\nwith a line break that goes on far too long", 7), true);
  showOnPanel(selected, {260, selected.sizeHint().height()});
  EXPECT_TRUE(selected.shownName().startsWith("A title with a line break"));
  EXPECT_TRUE(selected.shownName().endsWith(QChar(0x2026)));
  const QImage image = grabOf(selected);
  EXPECT_LE(
      test::colourDistance(image.pixel(4, selected.height() / 2), test::blend(VornaPalette::accent(), 0.1, panel)), 3);
  // The check mark at the trailing end, in the accent.
  int accentPixels = 0;
  // Scans 14 columns over the full height, x from 238 to 251 in a 260 pixel row. Counting pixels
  // close to the accent, instead of probing one point, leaves the exact shape of the mark free.
  // The row's fill is only a tenth accent.
  for (int x = selected.width() - 22; x < selected.width() - 8; ++x)
    for (int y = 0; y < selected.height(); ++y)
      if (test::colourDistance(image.pixel(x, y), VornaPalette::accent().rgb()) < 30) ++accentPixels;
  EXPECT_GT(accentPixels, 20);

  // The click must be reported once and leave the row selected, because the row does not toggle
  // itself.
  QSignalSpy clicks(&selected, &QAbstractButton::clicked);
  QTest::mouseClick(&selected, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(selected.isSelected()) << "the workspace decides the binding";
}

TEST(SourcePickerOptionRow, MarkedByTheCaptureIdentifierNotTheOptionID) {
  SourceDefinition bound = SourceDefinition::placeholder(SourceID::source1);
  bound.kind = SourceKind::windowCapture;
  bound.windowID = 7;
  CaptureSourceOption renamed = windowOption("Renamed", 7);
  // With a different id and name but the same kind and window 7, the option still matches the
  // bound source. Below, window 8 does not match.
  renamed.id = "another-id";
  EXPECT_TRUE(SourcePickerOptionRow(renamed, renamed.matches(bound)).isSelected());
  CaptureSourceOption otherWindow = windowOption("Same title", 8);
  EXPECT_FALSE(SourcePickerOptionRow(otherWindow, otherWindow.matches(bound)).isSelected());
}

// A desktop that shares displays only (Sway's): the Windows section says so where "Choose a
// Window…" would be, and the text is not a row that can be chosen.
TEST(SourcePickerContent, AKindTheDesktopDoesNotShareShowsWhyInItsSection) {
  CaptureSourceOption chooseDisplay;
  chooseDisplay.id = "portal-choose-display";
  chooseDisplay.kind = SourceKind::displayCapture;
  chooseDisplay.displayName = "Choose a Display…";
  CaptureSourceOption camera;
  camera.id = "camera-lavfi";
  camera.kind = SourceKind::cameraCapture;
  camera.displayName = "Test Camera";
  camera.detail = "Camera";
  camera.deviceID = "lavfi";
  SourcePickerContent content(SourceID::source1);
  // The last argument maps a source kind to the reason it has no options. That entry alone makes
  // the Windows section appear, since neither option is a window.
  content.showState({chooseDisplay, camera}, false, SourceDefinition::placeholder(SourceID::source1),
                    {{SourceKind::windowCapture, "This desktop shares displays only."}});
  showOnPanel(content, {SourcePickerContent::kWidth, content.sizeHint().height()});
  test::saveGrabForReview(grabOf(content), "source-picker-displays-only");
  EXPECT_EQ(content.sectionTitles(), QStringList({"Displays", "Windows", "Cameras"}));
  // The note is counted apart from the option rows, so the two options stay at index 0 and 1 for
  // the position checks below.
  ASSERT_EQ(content.optionRows().size(), 2U);
  ASSERT_EQ(content.noteLabels().size(), 1U);
  QLabel* note = content.noteLabels().front();
  EXPECT_EQ(note->text(), "This desktop shares displays only.");
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  // Between the display's row and the camera's, and shown whole.
  const auto top = [&](QWidget* widget) { return widget->mapTo(&content, QPoint(0, 0)).y(); };
  // Tops are compared in the coordinates of content, which holds whatever parent each widget has
  // inside it.
  EXPECT_GT(top(note), top(content.optionRows()[0]));
  EXPECT_LT(top(note), top(content.optionRows()[1]));
  // A wrapped label needs the height of its lines at the width it has.
  EXPECT_GE(note->height(), note->heightForWidth(note->width()));
  // A click on it chooses nothing.
  QSignalSpy chosen(&content, &SourcePickerContent::optionChosen);
  QTest::mouseClick(note, Qt::LeftButton);
  EXPECT_EQ(chosen.count(), 0);
  // Without the note, the section goes.
  content.showState({chooseDisplay, camera}, false, SourceDefinition::placeholder(SourceID::source1));
  // The second showState replaces the first one's result entirely: the old note is gone, not just
  // hidden behind the new sections.
  EXPECT_EQ(content.sectionTitles(), QStringList({"Displays", "Cameras"}));
  EXPECT_TRUE(content.noteLabels().empty());
}

}  // namespace
}  // namespace vorna
