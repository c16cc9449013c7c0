// The export form as a user meets it: opened by the model over the real screen, typed into
// and clicked through its own window, its Return and Escape, and the looks of its disabled
// Export button and long texts read back from grabs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/workspace/ExportFormControls.hpp"
#include "ui/workspace/ExportFormSheet.hpp"

namespace vorna::test {
namespace {

class ExportFormSheetTest : public WorkspaceScreenTest {
 protected:
  // The screen of a paused recorded project with the form open and active.
  ExportFormSheet& openForm() {
    show(recordedModel(timelineOf({1.0})));
    model->presentExportForm();
    ExportFormSheet* form = screen->exportForm();
    EXPECT_NE(form, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }, 5000));
    return *form;
  }
  void formKey(ExportFormSheet& form, int k) { QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(k)); }
  void formClick(ExportFormSheet& form, const QWidget& widget) {
    const QPoint point = widget.mapTo(&form, widget.rect().center());
    QTest::mouseMove(form.windowHandle(), point);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  }
  QImage grabForm(ExportFormSheet& form) { return form.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(ExportFormSheetTest, OpensWithoutFocusInTheNameAndReturnExportsOnlyWithAFolder) {
  ExportFormSheet& form = openForm();
  EXPECT_TRUE(form.isModal());
  EXPECT_EQ(form.windowModality(), Qt::WindowModal);
  EXPECT_FALSE(form.nameField().hasFocus());
  EXPECT_EQ(form.cardRect().width(), ExportFormSheet::kCardWidth);
  EXPECT_LE(std::abs(form.geometry().center().x() - screen->geometry().center().x()), 1) << "centred over the window";
  saveGrabForReview(grabForm(form), "workspace-export-form");

  // Without a folder Return does nothing.
  const std::optional<std::filesystem::path> folder = model->exportDraftDirectory();
  ASSERT_TRUE(folder.has_value());
  model->setExportDraftDirectory(std::nullopt);
  EXPECT_EQ(form.folderBox().text(), "Choose a folder");
  EXPECT_FALSE(form.exportButton().isEnabled());
  formKey(form, Qt::Key_Return);
  formClick(form, form.exportButton());
  EXPECT_TRUE(model->isExportFormPresented());
  EXPECT_FALSE(model->isExporting());
  EXPECT_EQ(screen->exportForm(), &form);

  model->setExportDraftDirectory(folder);
  EXPECT_TRUE(form.exportButton().isEnabled());
  formKey(form, Qt::Key_Return);
  EXPECT_FALSE(model->isExportFormPresented()) << "the run started and closed the form";
  QTRY_VERIFY(screen->exportForm() == nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(model->isExportResultPresented(), 60000);
  EXPECT_EQ(model->exportedVideoURLs().size(), 1u) << model->exportStatus();
}

TEST_F(ExportFormSheetTest, ClickingTheSelectedChoiceChangesNothing) {
  ExportFormSheet& form = openForm();
  QSignalSpy presets(model.get(), &RecordingWorkspaceModel::exportDraftPresetChanged);
  QSignalSpy modes(model.get(), &RecordingWorkspaceModel::exportDraftModeChanged);
  const ExportPreset selected = model->exportDraftPreset();
  formClick(form, form.presetCard(selected));
  formClick(form, form.modeButton(ExportMode::full));
  EXPECT_EQ(presets.count(), 0);
  EXPECT_EQ(modes.count(), 0);

  formClick(form, form.presetCard(ExportPreset::maxQuality));
  EXPECT_EQ(presets.count(), 1);
  EXPECT_EQ(model->exportDraftPreset(), ExportPreset::maxQuality);
  EXPECT_EQ(form.detailValue(0), "2160x3840");
  EXPECT_EQ(form.detailValue(1), "MP4 H.264");
  EXPECT_EQ(form.detailValue(2), "Maximum vertical master quality for demanding uploads or archiving.");
  EXPECT_EQ(form.detailValue(3), "Largest file");
  EXPECT_EQ(form.presetCard(ExportPreset::maxQuality).detail(), "2160x3840");
  EXPECT_EQ(form.presetCard(ExportPreset::maxQuality).fill(), VornaPalette::accent());
  EXPECT_NE(form.presetCard(ExportPreset::socialReady).fill(), VornaPalette::accent());

  formClick(form, form.modeButton(ExportMode::chunks));
  EXPECT_EQ(modes.count(), 1);
  EXPECT_EQ(model->exportDraftMode(), ExportMode::chunks);
  saveGrabForReview(grabForm(form), "workspace-export-form-max");
}

TEST_F(ExportFormSheetTest, EscapeCloseAndCancelCloseTheFormAndKeepTheDrafts) {
  enum class Way { escape, close, cancel };
  openForm();
  for (Way way : {Way::escape, Way::close, Way::cancel}) {
    SCOPED_TRACE(static_cast<int>(way));
    model->presentExportForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->exportForm() && screen->exportForm()->isActiveWindow(); }));
    ExportFormSheet& form = *screen->exportForm();
    formClick(form, form.nameField());
    for (char c : std::string("Trailer")) QTest::keyClick(form.windowHandle(), c);
    EXPECT_EQ(model->exportDraftName().substr(model->exportDraftName().size() - 7), "Trailer");
    formClick(form, form.modeButton(ExportMode::chunks));
    const std::string typed = model->exportDraftName();
    if (way == Way::escape) formKey(form, Qt::Key_Escape);
    if (way == Way::close) formClick(form, form.closeButton());
    if (way == Way::cancel) formClick(form, form.cancelButton());
    EXPECT_FALSE(model->isExportFormPresented());
    QTRY_VERIFY(screen->exportForm() == nullptr);
    EXPECT_EQ(model->exportDraftName(), typed);
    EXPECT_EQ(model->exportDraftMode(), ExportMode::chunks);
    EXPECT_FALSE(model->isExporting());
  }
}

TEST_F(ExportFormSheetTest, TheDisabledExportButtonIsDimmed) {
  ExportFormSheet& form = openForm();
  FormPanelButton& button = form.exportButton();
  // A point of the button's panel away from its label, and one of the card beside it.
  const QPoint inside = button.mapTo(&form, QPoint(5, button.height() / 2));
  const QPoint beside = form.cancelButton().mapTo(&form, QPoint(form.cancelButton().width() + 6, 4));

  QImage image = grabForm(form);
  EXPECT_LE(colourDistance(image.pixel(inside), VornaPalette::accent().rgb()), 3);

  model->setExportDraftDirectory(std::nullopt);
  image = grabForm(form);
  saveGrabForReview(image, "workspace-export-form-disabled");
  const QColor under = image.pixelColor(beside);
  const double alpha = 0.55 * FormPanelButton::kDisabledOpacity;
  const QColor accent = VornaPalette::accent();
  const QRgb expected = qRgb(int(std::lround(accent.red() * alpha + under.red() * (1 - alpha))),
                             int(std::lround(accent.green() * alpha + under.green() * (1 - alpha))),
                             int(std::lround(accent.blue() * alpha + under.blue() * (1 - alpha))));
  EXPECT_LE(colourDistance(image.pixel(inside), expected), 4) << std::hex << image.pixel(inside) << " " << expected;
}

TEST_F(ExportFormSheetTest, LongTextsAreShortenedInTheMiddle) {
  ExportFormSheet& form = openForm();
  std::filesystem::path deep = dir.path();
  for (int i = 0; i < 12; ++i) deep /= "a-rather-long-folder-name-" + std::to_string(i);
  deep /= "Final Cuts";
  model->setExportDraftDirectory(deep);
  const QString shown = form.folderBox().shownText();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(dir.path().string().substr(0, 4))));
  EXPECT_TRUE(shown.endsWith("Final Cuts"));
  EXPECT_EQ(form.folderBox().text().toStdString(), deep.string());

  const QFont font = form.folderBox().font();
  const QString text = QString("word ").repeated(80) + "end";
  const QString twoLines = elideMiddleToLines(text, font, 200, 2);
  EXPECT_TRUE(twoLines.contains(QChar(0x2026)));
  EXPECT_TRUE(twoLines.startsWith("word"));
  EXPECT_TRUE(twoLines.endsWith("end"));
  EXPECT_EQ(elideMiddleToLines("Smaller file", font, 200, 2), "Smaller file");
  EXPECT_EQ(elideMiddleToLines("anything", font, 0, 2), "");
}

}  // namespace
}  // namespace vorna::test
