// The export form as a user meets it: opened by the model over the real screen, typed into
// and clicked through its own window, its Return and Escape, and the looks of its disabled
// Export button and long texts read back from grabs.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/workspace/ExportFormControls.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/FileDialogChoosers.hpp"

namespace vorna::test {
namespace {

// The real choosers, made over the workspace window once it is shown, as the application
// makes them over its main window.
class ChoosersOverTheScreen final : public WorkspaceFileChoosers {
 public:
  std::optional<std::filesystem::path> chooseExportFolder(
      const std::optional<std::filesystem::path>& startFolder) override {
    return real ? real->chooseExportFolder(startFolder) : std::nullopt;
  }
  std::optional<std::filesystem::path> chooseWatermarkImage() override {
    return real ? real->chooseWatermarkImage() : std::nullopt;
  }
  std::unique_ptr<FileDialogChoosers> real;
};

// Runs `act` on the modal file dialog as soon as one is shown and exposed.
void onModalFileDialog(std::function<void(QFileDialog&)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr && dialog->isVisible() && dialog->windowHandle() && dialog->windowHandle()->isExposed()) {
      poll->stop();
      poll->deleteLater();
      act(*dialog);
    }
  });
  poll->start(20);
}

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

  ChoosersOverTheScreen realChoosers;
};

// The window the X server holds as the one `window` is a dialog of (WM_TRANSIENT_FOR), from
// which a window manager keeps it over that window and places it there.
std::optional<xcb_window_t> transientFor(QWindow& window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                                                            XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// The form is a dialog of the workspace's window, not a window of its own: the X server
// holds it as that window's dialog, so a desktop that places windows itself puts it over
// the workspace; and it opens centred over the workspace.
TEST_F(ExportFormSheetTest, IsADialogOfTheWorkspacesWindowCentredOverIt) {
  ExportFormSheet& form = openForm();
  QWidget& window = *screen->window();
  ASSERT_NE(form.windowHandle(), nullptr);
  EXPECT_EQ(form.windowHandle()->transientParent(), window.windowHandle());
  EXPECT_EQ(transientFor(*form.windowHandle()), std::optional<xcb_window_t>(window.winId()));
  EXPECT_LE((form.geometry().center() - window.geometry().center()).manhattanLength(), 2);
  // What the X server shows: the form over the workspace.
  const QImage shown = window.screen()->grabWindow(0).toImage();
  saveGrabForReview(shown.copy(window.geometry()), "workspace-export-form-over-the-workspace");
}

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

TEST_F(ExportFormSheetTest, TheFolderChooserStartsInTheExportFolderAndHandsTheKeysBackToTheForm) {
  // Keys are typed where the application's focus is, as a keyboard types them.
  const auto typeKey = [](int k) {
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, static_cast<Qt::Key>(k));
  };
  enum class Closing { cancel, choose };
  struct Case {
    const char* what;
    Closing closing;
    int key;
  };
  const Case cases[] = {
      {"cancelled, then Escape closes the form", Closing::cancel, Qt::Key_Escape},
      {"a folder chosen, then Return exports to it", Closing::choose, Qt::Key_Return},
  };
  modelChoosers = &realChoosers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show(recordedModel(timelineOf({1.0})));
    realChoosers.real = std::make_unique<FileDialogChoosers>(screen.get());
    const std::filesystem::path chosen = out / "Chosen";
    std::filesystem::create_directories(chosen);
    model->presentExportForm();
    ExportFormSheet* form = screen->exportForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }, 5000));

    QString startedIn;
    onModalFileDialog([&](QFileDialog& dialog) {
      startedIn = dialog.directory().absolutePath();
      if (c.closing == Closing::choose) {
        // The folder's name in the chooser's name field, as typed there, then its button.
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(chosen.filename().string()));
        static_cast<QDialog&>(dialog).accept();
      } else {
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
      }
    });
    formClick(*form, form->folderButton());
    EXPECT_EQ(startedIn.toStdString(), out.string()) << "the chooser opens in the export folder";
    EXPECT_EQ(model->exportDraftDirectory(), c.closing == Closing::choose ? chosen : out);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }, 5000)) << "the form is active again";

    typeKey(c.key);
    EXPECT_FALSE(model->isExportFormPresented());
    QTRY_VERIFY(screen->exportForm() == nullptr);
    if (c.key == Qt::Key_Return) {
      QTRY_VERIFY_WITH_TIMEOUT(model->isExportResultPresented(), 60000);
      ASSERT_EQ(model->exportedVideoURLs().size(), 1u) << model->exportStatus();
      EXPECT_EQ(model->exportedVideoURLs().front().parent_path(), chosen);
    } else {
      EXPECT_FALSE(model->isExporting());
    }
    realChoosers.real.reset();
    screen.reset();
    model.reset();
  }
}

TEST_F(ExportFormSheetTest, WithoutACompositorNoBlackBoxStandsRoundTheCard) {
  // The test X server runs no compositing manager: what the X server shows round the card is
  // the workspace beneath, as before the form opened.
  show(recordedModel(timelineOf({1.0})));
  QTest::qWait(50);
  QScreen* display = QGuiApplication::primaryScreen();
  const QImage before = display->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  model->presentExportForm();
  ExportFormSheet* form = screen->exportForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  QTest::qWait(100);
  const QImage after = display->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  saveGrabForReview(after, "workspace-export-form-on-screen");

  const QRect frame = form->geometry();
  const QRect card = form->cardRect().translated(frame.topLeft());
  ASSERT_TRUE(frame.contains(card));
  ASSERT_GT(card.left() - frame.left(), 20);
  // Points of the room round the card: beside it, below it, above it, and at its corners.
  const QPoint room[] = {{frame.left() + 10, card.center().y()},   {frame.right() - 10, card.center().y()},
                         {card.center().x(), frame.bottom() - 10}, {card.center().x(), frame.top() + 10},
                         {card.left() + 1, card.top() + 1},        {card.right() - 1, card.bottom() - 1}};
  for (const QPoint point : room) {
    EXPECT_LE(colourDistance(after.pixel(point), before.pixel(point)), 2)
        << point.x() << "," << point.y() << ": " << QColor(after.pixel(point)).name().toStdString() << " over "
        << QColor(before.pixel(point)).name().toStdString();
  }
  // The card itself is on screen: its Export button in accent.
  const QPoint button =
      form->exportButton().mapTo(form, QPoint(6, form->exportButton().height() / 2)) + frame.topLeft();
  EXPECT_LE(colourDistance(after.pixel(button), VornaPalette::accent().rgb()), 8);
}

TEST_F(ExportFormSheetTest, TheSubtitleIsAlignedWithTheTitle) {
  ExportFormSheet& form = openForm();
  const QLabel* title = form.findChild<QLabel*>(QStringLiteral("title"));
  const QLabel* subtitle = form.findChild<QLabel*>(QStringLiteral("subtitle"));
  ASSERT_NE(title, nullptr);
  ASSERT_NE(subtitle, nullptr);
  const QImage grab = grabForm(form);
  saveGrabForReview(grab, "workspace-export-form-header");
  // Where each line's ink starts, in the form: the leftmost pixel brighter than the card.
  const auto inkStart = [&](const QLabel& label) {
    const QRect area(label.mapTo(&form, QPoint()), label.size());
    for (int x = area.left(); x <= area.right(); ++x)
      for (int y = area.top(); y <= area.bottom(); ++y)
        if (qGray(grab.pixel(x, y)) > 90) return x;
    return -1;
  };
  const int titleStart = inkStart(*title);
  const int subtitleStart = inkStart(*subtitle);
  ASSERT_GE(titleStart, 0);
  ASSERT_GE(subtitleStart, 0);
  EXPECT_LE(std::abs(titleStart - subtitleStart), 2) << titleStart << " and " << subtitleStart;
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
  // The button drawn alone over nothing: a point of its panel away from its label shows the
  // panel's colour and, in its alpha, the opacity it is drawn at.
  const auto panelPixel = [&] {
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixel(5, image.height() / 2);
  };
  QRgb pixel = panelPixel();
  EXPECT_EQ(qAlpha(pixel), 255);
  EXPECT_LE(colourDistance(pixel, VornaPalette::accent().rgb()), 2);

  model->setExportDraftDirectory(std::nullopt);
  pixel = panelPixel();
  saveGrabForReview(grabForm(form), "workspace-export-form-disabled");
  EXPECT_NEAR(qAlpha(pixel), 255 * 0.55 * FormPanelButton::kDisabledOpacity, 3) << "accent at 0.55, drawn at 0.48";
  EXPECT_LE(colourDistance(pixel, VornaPalette::accent().rgb()), 6);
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
