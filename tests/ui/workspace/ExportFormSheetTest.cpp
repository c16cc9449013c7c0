// The export form as a user meets it: opened by the model over the real screen, typed into
// and clicked through the workspace's window, its Return and Escape, and the looks of its
// disabled Export button and long texts read back from grabs.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/style/InWindowSheet.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/ExportFormControls.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/FileDialogChoosers.hpp"

namespace vorna::test {
namespace {

// The real choosers, made over the workspace window once it is shown, as the application
// makes them over its main window.
class ChoosersOverTheScreen final : public WorkspaceFileChoosers {
 public:
  QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(
      std::optional<std::filesystem::path> startFolder) override {
    if (!real) co_return std::nullopt;
    co_return co_await real->chooseExportFolder(std::move(startFolder));
  }
  QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() override {
    if (!real) co_return std::nullopt;
    co_return co_await real->chooseWatermarkImage();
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
    model->exports().presentForm();
    ExportFormSheet* form = screen->exportForm();
    EXPECT_NE(form, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isVisible() && form->isActiveWindow(); }, 5000));
    return *form;
  }
  // Keys and clicks go through the workspace's window, where the form is.
  void formKey(ExportFormSheet& form, int k) {
    QTest::keyClick(form.window()->windowHandle(), static_cast<Qt::Key>(k));
  }
  void formClick(ExportFormSheet& form, const QWidget& widget) {
    const QPoint point = widget.mapTo(form.window(), widget.rect().center());
    QTest::mouseMove(form.window()->windowHandle(), point);
    QTest::mouseClick(form.window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  }
  // The card's rectangle in the workspace's window.
  static QRect cardInWindow(const ExportFormSheet& form) {
    return form.cardRect().translated(form.mapTo(form.window(), QPoint(0, 0)));
  }
  QImage grabForm(ExportFormSheet& form) { return form.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  ChoosersOverTheScreen realChoosers;
};

// The form is a sheet inside the workspace's window, not a window of its own: a desktop that
// places windows by itself has nothing to place, and the card opens centred over the
// workspace. Behind its veil nothing takes a click or the focus.
TEST_F(ExportFormSheetTest, OpensInsideTheWorkspacesWindowCentredOverIt) {
  ExportFormSheet& form = openForm();
  QWidget& window = *screen->window();
  EXPECT_FALSE(form.isWindow());
  EXPECT_EQ(form.windowHandle(), nullptr);
  EXPECT_EQ(&window, screen.get());
  EXPECT_EQ(form.window(), &window);
  const QRect card = cardInWindow(form);
  EXPECT_LE((card.center() - window.rect().center()).manhattanLength(), 2) << "centred over the window";
  // What the X server shows, once it shows the card: the form over the dimmed workspace.
  const QPoint button = form.exportButton().mapTo(&window, QPoint(6, form.exportButton().height() / 2));
  // A corner far from the card, as the widgets paint it: under the veil.
  const QPoint corner(8, window.height() - 8);
  const QRgb dimmed = window.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(corner);
  QImage shown;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    shown = window.screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32).copy(window.geometry());
    return colourDistance(shown.pixel(button), VornaPalette::accent().rgb()) <= 8 &&
           colourDistance(shown.pixel(corner), dimmed) <= 4;
  })) << "the form never showed on the X server";
  saveGrabForReview(shown, "workspace-export-form-over-the-workspace");

  // The timeline's shortcuts button, beside the card, takes no click behind the veil.
  auto* shortcuts = screen->timeline().findChild<QPushButton*>(QStringLiteral("shortcuts"));
  ASSERT_NE(shortcuts, nullptr);
  const QPoint behind = shortcuts->mapTo(&window, shortcuts->rect().center());
  ASSERT_FALSE(card.contains(behind));
  QTest::mouseMove(window.windowHandle(), behind);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, behind);
  EXPECT_FALSE(screen->timeline().isShortcutsSheetPresented());
  // Tab and Backtab go round the form's controls only.
  for (int k : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab}) {
    formKey(form, k);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == &form || form.isAncestorOf(focused)) << (focused ? focused->metaObject()->className() : "");
  }
  // Nor do the timeline's keys act behind the form.
  form.setFocus();
  formKey(form, Qt::Key_Space);
  formKey(form, Qt::Key_H);
  EXPECT_FALSE(model->playback().isPlaybackPlaying());
  EXPECT_TRUE(model->timeline().highlights.empty());
  EXPECT_TRUE(model->exports().isExportFormPresented());

  formKey(form, Qt::Key_Escape);
  QTRY_VERIFY(screen->exportForm() == nullptr);
  QTRY_VERIFY(!InWindowSheet::isShownIn(window));
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, behind);
  EXPECT_TRUE(screen->timeline().isShortcutsSheetPresented()) << "the workspace takes clicks again";
}

// In a window too low for the card and its shadow, the card stays centred and whole; only the
// shadow's room falls outside. Made smaller after opening, the form follows the window.
TEST_F(ExportFormSheetTest, TheCardStaysCentredInALowWindow) {
  show(recordedModel(timelineOf({1.0})), {}, QSize(1001, 640));
  model->exports().presentForm();
  ExportFormSheet* form = screen->exportForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }));
  ASSERT_GT(form->height(), screen->height()) << "the card and its shadow's room do not fit";
  for (QSize size : {QSize(1001, 640), QSize(900, 620)}) {
    screen->resize(size);
    QTRY_COMPARE(screen->size(), size);
    const QRect card = cardInWindow(*form);
    EXPECT_TRUE(screen->rect().contains(card)) << card.y() << " " << card.height();
    EXPECT_LE((card.center() - screen->rect().center()).manhattanLength(), 2) << size.width() << "x" << size.height();
  }
}

TEST_F(ExportFormSheetTest, OpensWithoutFocusInTheNameAndReturnExportsOnlyWithAFolder) {
  ExportFormSheet& form = openForm();
  EXPECT_FALSE(form.nameField().hasFocus());
  EXPECT_EQ(form.cardRect().width(), ExportFormSheet::kCardWidth);
  EXPECT_LE(std::abs(cardInWindow(form).center().x() - screen->rect().center().x()), 1) << "centred over the window";
  saveGrabForReview(grabForm(form), "workspace-export-form");

  // Without a folder Return does nothing.
  const std::optional<std::filesystem::path> folder = model->exports().exportDraftDirectory();
  ASSERT_TRUE(folder.has_value());
  model->exports().setExportDraftDirectory(std::nullopt);
  EXPECT_EQ(form.folderBox().text(), "Choose a folder");
  EXPECT_FALSE(form.exportButton().isEnabled());
  formKey(form, Qt::Key_Return);
  formClick(form, form.exportButton());
  EXPECT_TRUE(model->exports().isExportFormPresented());
  EXPECT_FALSE(model->exports().isExporting());
  EXPECT_EQ(screen->exportForm(), &form);

  model->exports().setExportDraftDirectory(folder);
  EXPECT_TRUE(form.exportButton().isEnabled());
  formKey(form, Qt::Key_Return);
  EXPECT_FALSE(model->exports().isExportFormPresented()) << "the run started and closed the form";
  QTRY_VERIFY(screen->exportForm() == nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(model->exports().isExportResultPresented(), 60000);
  EXPECT_EQ(model->exports().exportedVideoURLs().size(), 1u) << model->exports().exportStatus();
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
    model->exports().presentForm();
    ExportFormSheet* form = screen->exportForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible() && form->isActiveWindow(); }, 5000));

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
    ASSERT_TRUE(model->exports().isChoosingFile()) << "the chooser is open, the click has returned";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->exports().isChoosingFile(); }, 10000));
    EXPECT_EQ(startedIn.toStdString(), out.string()) << "the chooser opens in the export folder";
    EXPECT_EQ(model->exports().exportDraftDirectory(), c.closing == Closing::choose ? chosen : out);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }, 5000)) << "the form is active again";

    typeKey(c.key);
    EXPECT_FALSE(model->exports().isExportFormPresented());
    QTRY_VERIFY(screen->exportForm() == nullptr);
    if (c.key == Qt::Key_Return) {
      QTRY_VERIFY_WITH_TIMEOUT(model->exports().isExportResultPresented(), 60000);
      ASSERT_EQ(model->exports().exportedVideoURLs().size(), 1u) << model->exports().exportStatus();
      EXPECT_EQ(model->exports().exportedVideoURLs().front().parent_path(), chosen);
    } else {
      EXPECT_FALSE(model->exports().isExporting());
    }
    realChoosers.real.reset();
    screen.reset();
    model.reset();
  }
}

TEST_F(ExportFormSheetTest, TheWorkspaceShowsDimmedRoundTheCard) {
  // What the X server shows round the card: the workspace as before the form opened, under
  // the veil (black at 0.58), with or without a compositing manager; never a black box.
  show(recordedModel(timelineOf({1.0})));
  QTest::qWait(50);
  QScreen* display = QGuiApplication::primaryScreen();
  const QRect window = screen->geometry();
  const QImage before = display->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32).copy(window);
  model->exports().presentForm();
  ExportFormSheet* form = screen->exportForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }));
  QTest::qWait(100);
  const QImage after = display->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32).copy(window);
  saveGrabForReview(after, "workspace-export-form-on-screen");

  const QRect card = cardInWindow(*form);
  const QRect formArea(form->mapTo(screen.get(), QPoint(0, 0)), form->size());
  // Points of the workspace away from the card and its shadow: the corners and the middles
  // of the edges.
  const QRect r = screen->rect().adjusted(8, 8, -8, -8);
  const QPoint away[] = {r.topLeft(),
                         r.topRight(),
                         r.bottomLeft(),
                         r.bottomRight(),
                         {r.left(), r.center().y()},
                         {r.right(), r.center().y()},
                         {r.center().x(), r.top()},
                         {r.center().x(), r.bottom()}};
  const double kept = 1.0 - InWindowSheet::kVeilOpacity;
  for (const QPoint point : away) {
    ASSERT_FALSE(formArea.contains(point));
    const QColor was(before.pixel(point));
    const QColor is(after.pixel(point));
    EXPECT_NEAR(is.red(), was.red() * kept, 3) << point.x() << "," << point.y();
    EXPECT_NEAR(is.green(), was.green() * kept, 3) << point.x() << "," << point.y();
    EXPECT_NEAR(is.blue(), was.blue() * kept, 3) << point.x() << "," << point.y();
  }
  // The card itself is on screen: its Export button in accent.
  const QPoint button = form->exportButton().mapTo(screen.get(), QPoint(6, form->exportButton().height() / 2));
  ASSERT_TRUE(card.contains(button));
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
  QSignalSpy presets(&model->exports(), &WorkspaceExport::exportDraftPresetChanged);
  QSignalSpy modes(&model->exports(), &WorkspaceExport::exportDraftModeChanged);
  const ExportPreset selected = model->exports().exportDraftPreset();
  formClick(form, form.presetCard(selected));
  formClick(form, form.modeButton(ExportMode::full));
  EXPECT_EQ(presets.count(), 0);
  EXPECT_EQ(modes.count(), 0);

  formClick(form, form.presetCard(ExportPreset::maxQuality));
  EXPECT_EQ(presets.count(), 1);
  EXPECT_EQ(model->exports().exportDraftPreset(), ExportPreset::maxQuality);
  EXPECT_EQ(form.detailValue(0), "2160x3840");
  EXPECT_EQ(form.detailValue(1), "MP4 H.264");
  EXPECT_EQ(form.detailValue(2), "Maximum vertical master quality for demanding uploads or archiving.");
  EXPECT_EQ(form.detailValue(3), "Largest file");
  EXPECT_EQ(form.presetCard(ExportPreset::maxQuality).detail(), "2160x3840");
  EXPECT_EQ(form.presetCard(ExportPreset::maxQuality).fill(), VornaPalette::accent());
  EXPECT_NE(form.presetCard(ExportPreset::socialReady).fill(), VornaPalette::accent());

  formClick(form, form.modeButton(ExportMode::chunks));
  EXPECT_EQ(modes.count(), 1);
  EXPECT_EQ(model->exports().exportDraftMode(), ExportMode::chunks);
  saveGrabForReview(grabForm(form), "workspace-export-form-max");
}

TEST_F(ExportFormSheetTest, EscapeCloseAndCancelCloseTheFormAndKeepTheDrafts) {
  enum class Way { escape, close, cancel };
  openForm();
  for (Way way : {Way::escape, Way::close, Way::cancel}) {
    SCOPED_TRACE(static_cast<int>(way));
    model->exports().presentForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->exportForm() && screen->exportForm()->isActiveWindow(); }));
    ExportFormSheet& form = *screen->exportForm();
    formClick(form, form.nameField());
    for (char c : std::string("Trailer")) QTest::keyClick(form.window()->windowHandle(), c);
    EXPECT_EQ(model->exports().exportDraftName().substr(model->exports().exportDraftName().size() - 7), "Trailer");
    formClick(form, form.modeButton(ExportMode::chunks));
    const std::string typed = model->exports().exportDraftName();
    if (way == Way::escape) formKey(form, Qt::Key_Escape);
    if (way == Way::close) formClick(form, form.closeButton());
    if (way == Way::cancel) formClick(form, form.cancelButton());
    EXPECT_FALSE(model->exports().isExportFormPresented());
    QTRY_VERIFY(screen->exportForm() == nullptr);
    EXPECT_EQ(model->exports().exportDraftName(), typed);
    EXPECT_EQ(model->exports().exportDraftMode(), ExportMode::chunks);
    EXPECT_FALSE(model->exports().isExporting());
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

  model->exports().setExportDraftDirectory(std::nullopt);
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
  model->exports().setExportDraftDirectory(deep);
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
