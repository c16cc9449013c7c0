/*
 * Builds the export form as a card of rows and keeps it in step with the export drafts held by the
 * workspace model. Data goes round in a circle: a control writes its draft to the model, the
 * model's change signals call refresh, and refresh copies the drafts back into the controls, so
 * the form keeps no draft of its own. Closing goes through the model too: dismiss lowers the
 * presented flag, and the owner answers with finish, while Escape comes in through reject;
 * `finishing_` makes these paths end the form once. The card's background, shadow and detail panel
 * are painted by the form itself, behind its child widgets.
 */
#include "ui/workspace/ExportFormSheet.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/InWindowSheet.hpp"
#include "ui/style/PaintHelpers.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/ExportFormControls.hpp"
#include "ui/workspace/WorkspaceStatusBadges.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

namespace {

// The widths depend on each other: 138 for the label, 16 of spacing and 300 for the field make
// 454, and so do three preset cards of 146 with two gaps of 8. Change one and the others have to
// follow.
constexpr int kRowWidth = 454;
constexpr int kLabelWidth = 138;
constexpr int kFieldWidth = 300;
constexpr double kRadius = 8;

// The order here is the order of the cards on screen. A preset missing from the list gets no card,
// and refresh does not visit it.
constexpr std::array<ExportPreset, 3> kPresets{ExportPreset::socialReady, ExportPreset::proQuality,
                                               ExportPreset::maxQuality};
constexpr std::array<ExportMode, 2> kModes{ExportMode::full, ExportMode::chunks};

QColor white(double opacity) { return VornaPalette::withOpacity(Qt::white, opacity); }

void setTextColor(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget.setPalette(palette);
}

QLabel* rowLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(textFont(TextStyle::subheadline, TextWeight::semibold));
  label->setFixedWidth(kLabelWidth);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// A row of the form: the label column and a 300-wide field holding `field`, trailing.
QWidget* formRow(const QString& label, QWidget* field, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setFixedWidth(kRowWidth);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(rowLabel(label, row));
  // Callers create the field without a parent, as the row does not exist yet; from here on the row
  // owns and deletes it.
  field->setParent(row);
  field->setFixedWidth(kFieldWidth);
  layout->addWidget(field, 0, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

// The name field's box: a borderless line edit on a panel.
class NameBox final : public QWidget {
 public:
  explicit NameBox(QWidget* parent) : QWidget(parent) {}

 protected:
  // Uses the same fill, outline and radius as FormTextBox, so that the name and folder rows look
  // alike.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(path, white(0.08));
    painter.setPen(QPen(white(0.08), 1));
    painter.drawPath(path);
  }
};

}  // namespace

ExportPresetTexts exportPresetTexts(ExportPreset preset) {
  // Written as width, "x", height: 1080 and 1920 would read "1080x1920".
  const QString resolution =
      QString::number(defaultWidth(preset)) + QLatin1Char('x') + QString::number(defaultHeight(preset));
  switch (preset) {
    case ExportPreset::socialReady:
      return {QStringLiteral("Social Ready"), resolution, QStringLiteral("Fast uploads to TikTok, Reels and Shorts."),
              QStringLiteral("Smaller file")};
    case ExportPreset::proQuality:
      return {QStringLiteral("Pro Quality"), resolution,
              QStringLiteral("Sharper uploads with more detail before platform compression."),
              QStringLiteral("Larger file")};
    case ExportPreset::maxQuality:
      return {QStringLiteral("Max Quality"), resolution,
              QStringLiteral("Maximum vertical master quality for demanding uploads or archiving."),
              QStringLiteral("Largest file")};
  }
  // Reached only by a value that none of the cases names; its texts are all empty.
  return {};
}

// The order matters: the build functions parent their widgets to `card_`, so it has to exist
// first, and refresh writes to the widgets they create, so it comes last. `onExport` may be empty,
// in which case exporting does nothing.
ExportFormSheet::ExportFormSheet(RecordingWorkspaceModel& model, std::function<void()> onExport, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), model_(model), onExport_(std::move(onExport)) {
  setWindowTitle(QStringLiteral("Export Timeline"));
  // Shown inside the window, the sheet has no title bar to read its title from.
  setAccessibleName(windowTitle());
  // A click on a bare part of the card moves the focus from the name field to the form, as a click
  // looks upwards for the nearest widget that accepts it.
  setFocusPolicy(Qt::StrongFocus);

  auto* outer = new QVBoxLayout(this);
  // The margin is the room around the card into which paintEvent draws its shadow; a child widget
  // could not paint outside itself.
  outer->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
  card_ = new QWidget(this);
  card_->setFixedWidth(kCardWidth);
  outer->addWidget(card_);
  auto* stack = new QVBoxLayout(card_);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(24);
  stack->addWidget(buildHeader());
  stack->addWidget(buildNameAndFolderRows(), 0, Qt::AlignHCenter);
  auto* divider = new QFrame(card_);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette dividerPalette = divider->palette();
  dividerPalette.setColor(QPalette::Window, VornaPalette::withOpacity(Qt::white, 0.12));
  divider->setPalette(dividerPalette);
  stack->addWidget(divider);
  stack->addWidget(buildPresetSection(), 0, Qt::AlignHCenter);
  stack->addWidget(buildFooter(), 0, Qt::AlignHCenter);
  // The form takes its size from its contents and cannot be resized by hand; it grows and shrinks
  // with them, as when a longer detail value wraps to a second line.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  using E = WorkspaceExport;
  // The braced list works because these signals share one signature; a signal with other
  // parameters needs a connect of its own. A draft whose signal is left out would go stale on
  // screen when changed from elsewhere.
  for (auto signal : {&E::exportDraftNameChanged, &E::exportDraftDirectoryChanged, &E::exportDraftPresetChanged,
                      &E::exportDraftModeChanged, &E::isExportingChanged}) {
    connect(&model_.exports(), signal, this, &ExportFormSheet::refresh);
  }
  refresh();
}

QWidget* ExportFormSheet::buildHeader() {
  auto* header = new QWidget(card_);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  close_ = new FormPanelButton(QSize(32, 32), header);
  close_->setSymbol(QStringLiteral("xmark"), 13);
  close_->setColors(white(0.08), workspaceSecondaryTextColor());
  // The button has no title, so this text also becomes the name a screen reader says.
  close_->setHelp(QStringLiteral("Close"));
  connect(close_, &QAbstractButton::clicked, this, &ExportFormSheet::dismiss);
  auto* icon = new SymbolIconLabel(QStringLiteral("film.stack"), header);
  icon->setIconSize(30);
  icon->setColor(VornaPalette::accent());
  auto* titles = new QWidget(header);
  auto* titleStack = new QVBoxLayout(titles);
  titleStack->setContentsMargins(0, 0, 0, 0);
  titleStack->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Export Timeline"), titles);
  title->setFont(textFont(TextStyle::title3, TextWeight::semibold));
  auto* subtitle = new QLabel(QStringLiteral("Final MP4 settings"), titles);
  subtitle->setFont(textFont(TextStyle::caption, TextWeight::medium));
  setTextColor(*subtitle, workspaceSecondaryTextColor());
  title->setObjectName(QStringLiteral("title"));
  subtitle->setObjectName(QStringLiteral("subtitle"));
  // The subtitle starts where the title starts.
  titleStack->addWidget(title, 0, Qt::AlignLeft);
  titleStack->addWidget(subtitle, 0, Qt::AlignLeft);
  row->addWidget(close_);
  row->addWidget(icon);
  row->addWidget(titles);
  row->addStretch(1);
  return header;
}

QWidget* ExportFormSheet::buildNameAndFolderRows() {
  auto* rows = new QWidget(card_);
  auto* stack = new QVBoxLayout(rows);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);

  auto* nameBox = new NameBox(nullptr);
  nameBox->setFixedHeight(44);
  auto* nameLayout = new QHBoxLayout(nameBox);
  nameLayout->setContentsMargins(12, 0, 12, 0);
  name_ = new QLineEdit(nameBox);
  name_->setFrame(false);
  name_->setPlaceholderText(QStringLiteral("Export name"));
  name_->setAccessibleName(QStringLiteral("Name"));
  name_->setFont(textFont(TextStyle::body));
  name_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette namePalette = name_->palette();
  // Lets the panel painted by NameBox show through the line edit, which would otherwise fill its
  // own background over it.
  namePalette.setColor(QPalette::Base, Qt::transparent);
  name_->setPalette(namePalette);
  nameLayout->addWidget(name_);
  // textEdited comes only from the user's typing, not from setText, so the name that refresh puts
  // into the field is not written back to the model.
  connect(name_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.exports().setExportDraftName(text.toStdString()); });
  stack->addWidget(formRow(QStringLiteral("Name"), nameBox, rows));

  auto* folderField = new QWidget(nullptr);
  auto* folderRow = new QHBoxLayout(folderField);
  folderRow->setContentsMargins(0, 0, 0, 0);
  folderRow->setSpacing(8);
  folder_ = new FormTextBox(folderField);
  folder_->setObjectName(QStringLiteral("exportFolder"));
  // Fills the field exactly: 242 for the box, 8 of spacing and 50 for the button make 300.
  folder_->setFixedSize(242, 44);
  folder_->setFont(textFont(TextStyle::body));
  folderButton_ = new FormPanelButton(QSize(50, 44), folderField);
  folderButton_->setSymbol(QStringLiteral("folder"), 17);
  folderButton_->setColors(VornaPalette::withOpacity(VornaPalette::accent(), 0.1), VornaPalette::accent());
  folderButton_->setHelp(QStringLiteral("Choose Export Folder"));
  // The returned task is dropped on purpose: the coroutine starts at once and runs on without it,
  // so nothing here waits for the chooser.
  connect(folderButton_, &QAbstractButton::clicked, this, [this] { static_cast<void>(chooseFolder()); });
  folderRow->addWidget(folder_);
  folderRow->addWidget(folderButton_);
  stack->addWidget(formRow(QStringLiteral("Export To"), folderField, rows));
  return rows;
}

QWidget* ExportFormSheet::buildPresetSection() {
  auto* section = new QWidget(card_);
  auto* stack = new QVBoxLayout(section);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);

  auto* heading = new QWidget(section);
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(0, 0, 0, 0);
  headingRow->setSpacing(8);
  auto* check = new SymbolIconLabel(QStringLiteral("checkmark.circle.fill"), heading);
  check->setColor(VornaPalette::accent());
  check->setIconSize(14);
  auto* video = new QLabel(QStringLiteral("Video"), heading);
  video->setFont(textFont(TextStyle::headline));
  headingRow->addWidget(check);
  headingRow->addWidget(video);
  headingRow->addStretch(1);
  stack->addWidget(heading);

  auto* cards = new QWidget(section);
  cards->setFixedWidth(kRowWidth);
  setAccessibleChoiceGroup(*cards, QStringLiteral("Preset"));
  auto* cardRow = new QHBoxLayout(cards);
  cardRow->setContentsMargins(0, 0, 0, 0);
  cardRow->setSpacing(8);
  for (ExportPreset preset : kPresets) {
    auto* card = new FormPanelButton(QSize(146, 56), cards);
    card->setText(exportPresetTexts(preset).title);
    card->setTitleFont(textFont(TextStyle::caption, TextWeight::semibold));
    // Checkable so that the choice is also exposed as a state, not by colour alone. A click
    // toggles the button by itself, before the clicked handler runs.
    card->setCheckable(true);
    connect(card, &QAbstractButton::clicked, this, [this, preset] {
      model_.exports().setExportDraftPreset(preset);
      // Clicking the card already selected has just unchecked it, and the model may have no change
      // to signal; this call checks it again.
      refresh();
    });
    cardRow->addWidget(card);
    // Indexed by the enumerator's value, not by its place in `kPresets`, so each value has to lie
    // within the array.
    presets_[static_cast<std::size_t>(preset)] = card;
  }
  cardRow->addStretch(1);
  stack->addWidget(cards);

  auto* table = new QWidget(section);
  // paintEvent finds the table by this name to paint the panel behind it, so the two must change
  // together.
  table->setObjectName(QStringLiteral("presetDetails"));
  table->setFixedWidth(kRowWidth);
  table->setAttribute(Qt::WA_StyledBackground, false);
  auto* tableStack = new QVBoxLayout(table);
  tableStack->setContentsMargins(12, 12, 12, 12);
  tableStack->setSpacing(8);
  // The order fixes the indices into `details_` that refresh and detailValue use: 0 resolution, 1
  // format, 2 best for, 3 file size.
  const QString labels[] = {QStringLiteral("Resolution"), QStringLiteral("Format"), QStringLiteral("Best For"),
                            QStringLiteral("File Size")};
  for (int i = 0; i < 4; ++i) {
    auto* detailRow = new QHBoxLayout();
    detailRow->setSpacing(12);
    auto* label = new QLabel(labels[i], table);
    label->setFont(textFont(TextStyle::caption, TextWeight::medium));
    label->setFixedWidth(72);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColor(*label, workspaceSecondaryTextColor());
    // The value gets what the row leaves: 454 less 24 of margins, 72 for the label and 12 of
    // spacing is 346. A text that needs more than two lines of that is shortened in its middle.
    auto* value = new MiddleElidedLabel(2, table);
    value->setFont(monospacedDigitsFont(textStylePixelSize(TextStyle::caption), TextWeight::semibold));
    detailRow->addWidget(label, 0, Qt::AlignVCenter);
    detailRow->addWidget(value, 1, Qt::AlignVCenter);
    tableStack->addLayout(detailRow);
    details_[static_cast<std::size_t>(i)] = value;
  }
  // The format does not depend on the preset, so it is set once here and refresh skips this row.
  details_[1]->setText(QStringLiteral("MP4 H.264"));
  // The table's panel is painted by the card (see paintEvent), behind the rows.
  table->setProperty("detailPanel", true);
  stack->addWidget(table);

  auto* modeField = new QWidget(nullptr);
  setAccessibleChoiceGroup(*modeField, QStringLiteral("Mode"));
  auto* modeRow = new QHBoxLayout(modeField);
  modeRow->setContentsMargins(0, 0, 0, 0);
  modeRow->setSpacing(8);
  for (ExportMode mode : kModes) {
    // Two buttons of 146 and a gap of 8 fill the field's 300.
    auto* button = new FormPanelButton(QSize(146, 44), modeField);
    button->setText(mode == ExportMode::full ? QStringLiteral("Full") : QStringLiteral("Chunks"));
    button->setTitleFont(textFont(TextStyle::caption, TextWeight::semibold));
    button->setCheckable(true);
    connect(button, &QAbstractButton::clicked, this, [this, mode] {
      model_.exports().setExportDraftMode(mode);
      refresh();
    });
    modeRow->addWidget(button);
    modes_[static_cast<std::size_t>(mode)] = button;
  }
  stack->addWidget(formRow(QStringLiteral("Mode"), modeField, section));
  return section;
}

QWidget* ExportFormSheet::buildFooter() {
  auto* footer = new QWidget(card_);
  footer->setFixedWidth(kRowWidth);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  cancel_ = new FormPanelButton(QSize(92, 44), footer);
  cancel_->setText(QStringLiteral("Cancel"));
  cancel_->setTitleFont(textFont(TextStyle::body, TextWeight::semibold));
  cancel_->setColors(VornaPalette::withOpacity(VornaPalette::accent(), 0.1), VornaPalette::accent());
  connect(cancel_, &QAbstractButton::clicked, this, &ExportFormSheet::dismiss);
  // No colours are set here: they depend on whether the draft can be exported, and refresh sets
  // them before the form is shown.
  export_ = new FormPanelButton(QSize(120, 44), footer);
  export_->setText(QStringLiteral("Export"));
  export_->setSymbol(QStringLiteral("square.and.arrow.up"), 15);
  export_->setTitleFont(textFont(TextStyle::body, TextWeight::semibold));
  connect(export_, &QAbstractButton::clicked, this, &ExportFormSheet::exportDraft);
  row->addStretch(1);
  row->addWidget(cancel_, 0, Qt::AlignBottom);
  row->addWidget(export_, 0, Qt::AlignBottom);
  return footer;
}

// Runs on every connected signal, after a click on a preset or mode, and once at construction. It
// only copies from the model to the controls, so calling it again without a change does no harm.
void ExportFormSheet::refresh() {
  // Compared first because setText moves the cursor to the end. While the user types in the middle
  // of the name, the model's signal comes back here with the same text, and the cursor has to stay
  // put.
  if (name_->text().toStdString() != model_.exports().exportDraftName()) {
    name_->setText(QString::fromStdString(model_.exports().exportDraftName()));
  }
  const auto& folder = model_.exports().exportDraftDirectory();
  if (folder) {
    folder_->setText(QString::fromStdString(folder->string()), Qt::white);
  } else {
    folder_->setText(QStringLiteral("Choose a folder"), workspaceSecondaryTextColor());
  }
  // The folder is the folder button's value: Tab reaches the button, and a screen reader says
  // the folder with it.
  if (folderButton_->accessibleDescription() != folder_->text())
    folderButton_->setAccessibleDescription(folder_->text());
  // This is why isExportingChanged is among the connected signals: the button is locked when an
  // export starts and freed when it ends.
  folderButton_->setEnabled(!model_.exports().isExporting());

  const ExportPreset selectedPreset = model_.exports().exportDraftPreset();
  for (ExportPreset preset : kPresets) {
    const bool selected = preset == selectedPreset;
    FormPanelButton& card = presetCard(preset);
    // setChecked does not emit clicked, so this does not run the handler that writes to the model.
    card.setChecked(selected);
    card.setColors(selected ? VornaPalette::accent() : white(0.08), selected ? QColor(Qt::black) : QColor(Qt::white));
    card.setDetail(exportPresetTexts(preset).resolution, monospacedDigitsFont(10, TextWeight::semibold),
                   selected ? VornaPalette::withOpacity(Qt::black, 0.72) : workspaceSecondaryTextColor());
  }
  const ExportPresetTexts texts = exportPresetTexts(selectedPreset);
  details_[0]->setText(texts.resolution);
  details_[2]->setText(texts.bestFor);
  details_[3]->setText(texts.fileSize);

  const ExportMode selectedMode = model_.exports().exportDraftMode();
  for (ExportMode mode : kModes) {
    const bool selected = mode == selectedMode;
    modeButton(mode).setChecked(selected);
    modeButton(mode).setColors(selected ? VornaPalette::accent() : white(0.08),
                               selected ? QColor(Qt::black) : QColor(Qt::white));
  }

  // While not ready, the fill's 0.55 is drawn at the disabled button's own opacity of 0.48, so
  // about 0.26 remains; the black title is dimmed by the 0.48 alone.
  const bool ready = model_.exports().canConfirm();
  export_->setEnabled(ready);
  export_->setColors(ready ? VornaPalette::accent() : VornaPalette::withOpacity(VornaPalette::accent(), 0.55),
                     Qt::black);
}

// Gives the whole value, not the shortened text on screen, and an empty string for a row outside 0
// to 3.
QString ExportFormSheet::detailValue(int row) const {
  return row >= 0 && row < 4 ? details_[static_cast<std::size_t>(row)]->text() : QString();
}

// In the form's coordinates, without the shadow's margin around it.
QRect ExportFormSheet::cardRect() const { return card_->geometry(); }

// The form can be closed or deleted while the chooser is open, so after the wait no member may be
// touched before `alive` is checked. The chosen folder is not handled here: it shows through
// refresh when the draft's directory changes.
QCoro::Task<> ExportFormSheet::chooseFolder() {
  const QPointer<ExportFormSheet> alive(this);
  co_await model_.exports().chooseFolder();
  // The chooser has closed: the keys go to the form again (Escape, Return), not to the
  // window under it, which the form blocks.
  if (!alive || !isVisible()) co_return;
  activateWindow();
  setFocus(Qt::OtherFocusReason);
}

// Only lowers the flag and leaves the drafts alone; it does not close the dialog itself.
void ExportFormSheet::dismiss() { model_.exports().setIsExportFormPresented(false); }

void ExportFormSheet::exportDraft() {
  // Asked again here because Return comes straight from keyPressEvent, past the disabled Export
  // button. The form is not closed by this call.
  if (model_.exports().canConfirm() && onExport_) onExport_();
}

void ExportFormSheet::finish() {
  if (finishing_) return;
  finishing_ = true;
  // Both ways of ending give Rejected, so the dialog's result does not tell whether an export was
  // started.
  done(QDialog::Rejected);
}

void ExportFormSheet::reject() {
  // Escape and the window manager's close (QDialog turns both into reject): the flag false,
  // the drafts kept. The owner's `finish` that the flag's change calls finds the form
  // finishing already.
  if (!finishing_) {
    // Set before dismiss. The other way round, finish would run inside dismiss and close the form,
    // and QDialog::reject below would then end it a second time.
    finishing_ = true;
    dismiss();
  }
  QDialog::reject();
}

void ExportFormSheet::keyPressEvent(QKeyEvent* event) {
  const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the keypad carries KeypadModifier, which is masked out so that it counts as a plain
  // Return. With Ctrl, Shift or Alt the key goes on to QDialog.
  if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    exportDraft();
    // Taken even when the draft cannot be exported: a plain Return then does nothing and does not
    // reach QDialog's own handling.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ExportFormSheet::showEvent(QShowEvent* event) {
  // Not QDialog's: it would place the form as a window of its own; the veil centres it.
  QWidget::showEvent(event);
  // Read anew at each showing. Under any other parent `backdrop_` stays as it was, and while it is
  // null paintEvent draws the veil without an image.
  if (const auto* veil = qobject_cast<const InWindowSheet*>(parentWidget())) backdrop_ = veil->backdrop();
  // The form opens without focus in its name field.
  setFocus(Qt::OtherFocusReason);
}

void ExportFormSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(card_->geometry());
  QPainterPath outline;
  outline.addRoundedRect(card, kRadius, kRadius);
  shadows_.draw(painter, outline, DropShadow{VornaPalette::withOpacity(Qt::black, 0.36), 30, QPointF(0, 18)},
                devicePixelRatioF());
  // The clip keeps the square fills inside the rounded corners. It has to be lifted again before
  // the outline and the table's panel are drawn.
  painter.save();
  painter.setClipPath(outline);
  painter.fillRect(card, VornaPalette::panelBackground());
  if (!backdrop_.isNull() && parentWidget() != nullptr) {
    const QWidget* window = parentWidget()->window();
    // The window's top left corner as seen from the form, so that the backdrop lines up with what
    // lies behind the card: for a form at (200, 100) in the window this is (-200, -100).
    const QPoint origin = mapFrom(window, QPoint(0, 0));
    drawMaterialVeil(painter, card, backdrop_, QRectF(origin, QSizeF(window->size())), 1.0);
  } else {
    drawMaterialVeil(painter, card, QImage(), card, 1.0);
  }
  painter.restore();
  painter.setPen(QPen(white(0.12), 1));
  painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

  // The detail table's panel.
  for (const QWidget* table : card_->findChildren<QWidget*>(QStringLiteral("presetDetails"))) {
    // The table lies several widgets deep, so its corner is mapped to the form's coordinates.
    // Children are painted after their parent, which puts this panel behind the rows.
    const QRectF rect = QRectF(QRect(table->mapTo(this, QPoint(0, 0)), table->size())).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath panel;
    panel.addRoundedRect(rect, kRadius, kRadius);
    painter.fillPath(panel, white(0.055));
    painter.setPen(QPen(white(0.06), 1));
    painter.drawPath(panel);
  }
}

}  // namespace vorna
