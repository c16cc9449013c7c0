/*
 * Tests the two legal texts as data first and then as a dialog shows them. The plain tests call
 * sections, title and rawValue directly and pin the section order, key wording and the place where
 * the support address appears. The parameterised test builds a sheet from a fake app info and
 * compares its labels with what sections returns for the same address, so wording is judged by the
 * plain tests and the sheet is judged on passing it through unchanged. That test runs in order:
 * the sheet has to be exposed before sizes, scroll range and pixels are read, and the closing
 * click comes last.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "FakeAppInfo.hpp"
#include "app/legal/VornaLegalDocument.hpp"
#include "app/legal/VornaLegalDocumentSheet.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {
namespace {

// The whole list is compared at once, so adding, renaming, dropping or moving a section has to be
// matched here. The order matters elsewhere too: a test below reaches into the privacy sections by
// index.
const QStringList privacyTitles = {QStringLiteral("Overview"),
                                   QStringLiteral("Data Vorna Handles"),
                                   QStringLiteral("Data Vorna Does Not Collect"),
                                   QStringLiteral("Permissions"),
                                   QStringLiteral("How Data Is Used"),
                                   QStringLiteral("Third Parties"),
                                   QStringLiteral("Retention and Deletion"),
                                   QStringLiteral("Children"),
                                   QStringLiteral("Changes"),
                                   QStringLiteral("Contact")};
const QStringList termsTitles = {QStringLiteral("Agreement"),
                                 QStringLiteral("License"),
                                 QStringLiteral("Your Content"),
                                 QStringLiteral("Acceptable Use"),
                                 QStringLiteral("No Professional Advice"),
                                 QStringLiteral("Availability and Changes"),
                                 QStringLiteral("Disclaimer and Liability"),
                                 QStringLiteral("Termination"),
                                 QStringLiteral("Contact")};

// Searches the whole widget tree, so labels inside the scroll area are found as well. A null name
// matches labels whatever their object name is. The result follows the order of the child lists,
// so comparing it with a section list also checks that the labels were added in document order.
QStringList texts(const QWidget& sheet, const QString& objectName) {
  QStringList result;
  for (const QLabel* label : sheet.findChildren<QLabel*>(objectName)) {
    result << label->text();
  }
  return result;
}

TEST(VornaLegalDocument, RawValuesTitlesAndSections) {
  EXPECT_EQ(rawValue(VornaLegalDocument::privacyPolicy), QStringLiteral("privacyPolicy"));
  EXPECT_EQ(rawValue(VornaLegalDocument::termsOfUse), QStringLiteral("termsOfUse"));
  EXPECT_EQ(legalDocumentFromRawValue(QStringLiteral("termsOfUse")), VornaLegalDocument::termsOfUse);
  EXPECT_EQ(legalDocumentFromRawValue(QStringLiteral("privacyPolicy")), VornaLegalDocument::privacyPolicy);
  // The lookup is case sensitive: a capital P is enough to get no document.
  EXPECT_EQ(legalDocumentFromRawValue(QStringLiteral("PrivacyPolicy")), std::nullopt);
  EXPECT_EQ(title(VornaLegalDocument::privacyPolicy), QStringLiteral("Privacy Policy"));
  EXPECT_EQ(title(VornaLegalDocument::termsOfUse), QStringLiteral("Terms of Use"));
  EXPECT_EQ(legalDocumentsLastUpdated(), QStringLiteral("June 14, 2026"));

  // The first pair is written out so that the element type can be deduced; the second braces are
  // then converted to that type.
  for (const auto& [document, expectedTitles] :
       {std::pair{VornaLegalDocument::privacyPolicy, privacyTitles}, {VornaLegalDocument::termsOfUse, termsTitles}}) {
    QStringList titles;
    for (const VornaLegalSection& section : sections(document, QStringLiteral("help@example.org"))) {
      titles << section.title;
      EXPECT_FALSE(section.body.isEmpty()) << section.title.toStdString();
      // A body has to be a single paragraph, because the sheet puts it in one label.
      EXPECT_FALSE(section.body.contains(QLatin1Char('\n'))) << section.title.toStdString();
    }
    EXPECT_EQ(titles, expectedTitles);
    // The address belongs in the last section, Contact, of either document.
    EXPECT_TRUE(sections(document, QStringLiteral("help@example.org")).back().body.contains("help@example.org"));
    // With no address the text still has to read as finished, so the placeholder for it may not be
    // left in the body.
    EXPECT_FALSE(sections(document, QString()).back().body.contains(QStringLiteral("%1")));
  }
}

TEST(VornaLegalDocument, BodiesSpeakOfLinuxNotOfAnotherPlatform) {
  // The word boundaries let words that merely begin with Mac, such as Macro, pass. The match is
  // case sensitive, so macOS needs its own alternative.
  const QRegularExpression otherPlatform(QStringLiteral(R"(macOS|\bMac\b|Finder|System Settings|Apple)"));
  for (const VornaLegalDocument document : allLegalDocuments) {
    for (const VornaLegalSection& section : sections(document, QStringLiteral("help@example.org"))) {
      EXPECT_FALSE(otherPlatform.match(section.body).hasMatch()) << section.body.toStdString();
    }
  }
  const std::vector<VornaLegalSection> privacy = sections(VornaLegalDocument::privacyPolicy, QString());
  // Positions follow privacyTitles: 0 is Overview, 3 is Permissions and 6 is Retention and
  // Deletion. Moving a section means changing these numbers too.
  EXPECT_TRUE(privacy[0].body.contains(QStringLiteral("Linux")));
  EXPECT_TRUE(privacy[3].body.contains(QStringLiteral("X11")));
  EXPECT_TRUE(privacy[3].body.contains(QStringLiteral("Video4Linux")));
  EXPECT_TRUE(privacy[3].body.contains(QStringLiteral("PulseAudio")));
  EXPECT_TRUE(privacy[6].body.contains(QStringLiteral("file manager")));
}

// Vorna is free software: the terms name its licence and those of the parts it comes with,
// and lay no restriction on the user that the licence does not allow.
TEST(VornaLegalDocument, TermsNameTheFreeLicenceAndTheThirdParties) {
  const std::vector<VornaLegalSection> terms = sections(VornaLegalDocument::termsOfUse, QString());
  const auto license =
      std::find_if(terms.begin(), terms.end(), [](const auto& s) { return s.title == QStringLiteral("License"); });
  // Stops the test here when the section is absent, since the loop below dereferences the
  // iterator.
  ASSERT_NE(license, terms.end());
  for (const char* named : {"GNU General Public License", "GPL-3.0-or-later", "Inter", "SIL Open Font License 1.1",
                            "OFL-1.1", "Bootstrap Icons", "MIT License"}) {
    EXPECT_TRUE(license->body.contains(QLatin1String(named))) << named;
  }
  // Looks through all the terms and not just License, because a restriction could be worded into
  // another section.
  for (const VornaLegalSection& section : terms) {
    for (const char* refused : {"not sold", "non-transferable", "reverse-engineer"}) {
      EXPECT_FALSE(section.body.contains(QLatin1String(refused))) << section.title.toStdString() << ": " << refused;
    }
  }
}

class VornaLegalDocumentSheetTest : public ::testing::TestWithParam<VornaLegalDocument> {};

TEST_P(VornaLegalDocumentSheetTest, ShowsTheDocumentAndClosesFromItsButton) {
  const test::FakeAppInfo info({{AppInfoKey::supportEmail, QStringLiteral("help@example.org")}});
  VornaLegalDocumentSheet sheet(GetParam(), info);
  sheet.show();
  // Layout is settled once the window is exposed; before that the size, the scroll range and the
  // grab would not be dependable.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  EXPECT_EQ(sheet.size(), QSize(620, 680));
  // Equal limits mean that the user cannot resize the sheet.
  EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize());

  const QStringList labels = texts(sheet, QString());
  EXPECT_TRUE(labels.contains(title(GetParam())));
  EXPECT_TRUE(labels.contains(QStringLiteral("Last updated June 14, 2026")));
  // Uses the same address as the fake app info, so a sheet that ignored its info would differ in
  // the Contact body.
  const std::vector<VornaLegalSection> expected = sections(GetParam(), QStringLiteral("help@example.org"));
  QStringList expectedTitles;
  QStringList expectedBodies;
  for (const VornaLegalSection& section : expected) {
    expectedTitles << section.title;
    expectedBodies << section.body;
  }
  EXPECT_EQ(texts(sheet, QStringLiteral("sectionTitle")), expectedTitles);
  EXPECT_EQ(texts(sheet, QStringLiteral("sectionBody")), expectedBodies);
  for (const QLabel* body : sheet.findChildren<QLabel*>(QStringLiteral("sectionBody"))) {
    EXPECT_TRUE(body->wordWrap());
    // Selectable text lets the user copy the support address.
    EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Plain text keeps the label from guessing at markup in a body and showing it differently.
    EXPECT_EQ(body->textFormat(), Qt::PlainText);
  }

  // The column scrolls to its last section.
  auto* scroll = sheet.findChild<QScrollArea*>(QStringLiteral("sections"));
  ASSERT_NE(scroll, nullptr);
  // A maximum of 0 would mean that everything fits the viewport, or that the column was never
  // given its full height.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  test::saveGrabForReview(sheet, QStringLiteral("legal-sheet-") + rawValue(GetParam()));

  // The sheet stands on the panel colour: its header beside the title, and the margin of its
  // scrolling sections.
  const QImage grab = sheet.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb panel = VornaPalette::panelBackground().rgb();
  // The first point lies in the header near the top edge. The other two lie 8 pixels from the left
  // edge, the last one 20 pixels above the bottom of the 680 pixel sheet. A distance of up to 3
  // allows for small rounding in the drawn colour.
  for (const QPoint probe : {QPoint(400, 6), QPoint(8, 400), QPoint(8, 660)}) {
    EXPECT_LE(test::colourDistance(grab.pixel(probe), panel), 3)
        << probe.x() << "," << probe.y() << ": " << QColor(grab.pixel(probe)).name().toStdString();
  }

  // The spy has to be connected before the click, or the signal would go uncounted.
  QSignalSpy finished(&sheet, &QDialog::finished);
  EXPECT_EQ(sheet.closeButton()->toolTip(), QStringLiteral("Close"));
  QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(sheet.isVisible());
}

// The raw value becomes the end of the test name, as in
// ShowsTheDocumentAndClosesFromItsButton/privacyPolicy. GoogleTest needs these suffixes to be
// unique and made of letters, digits and underscores, so a raw value with a hyphen would not do.
INSTANTIATE_TEST_SUITE_P(BothDocuments, VornaLegalDocumentSheetTest,
                         ::testing::Values(VornaLegalDocument::privacyPolicy, VornaLegalDocument::termsOfUse),
                         [](const auto& info) { return rawValue(info.param).toStdString(); });

}  // namespace
}  // namespace vorna
