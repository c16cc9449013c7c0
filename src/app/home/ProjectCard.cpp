/*
 * Builds one project card from child widgets made once in the constructor, placed by hand in
 * `resizeEvent` and filled by `refresh` from the stored summary and the selection and editing
 * flags. `setProject` is the way new state comes in: it stores the summary, refreshes, and lays
 * out again because selection changes the padding. Mouse, keyboard, buttons and context menu end
 * either in a rename or in a callback, which is tested for being set before it is called. A rename
 * runs from `beginRename` through `draftName_` to `commitRename`; `isEditingName_` must change
 * before the field is hidden, as hiding it can trigger another commit.
 */
#include "app/home/ProjectCard.hpp"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

#include "app/home/ProjectCardPreview.hpp"
#include "app/home/ProjectCardText.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

// Shared by `heightForCardWidth` and `resizeEvent`, which must stack the same rows: otherwise the
// card gets a height that its contents do not match.
constexpr int kNameHeight = 24;
constexpr int kInfoHeight = 20;
constexpr int kSpacing = 12;

// The capsule behind the rename and select buttons. The row's opacity is applied to the
// capsule and to the icon colours rather than through a graphics effect, which would render
// every card off screen on each paint.
class ControlCapsule : public QWidget {
 public:
  using QWidget::QWidget;
  // Written by `ProjectCard::refresh`, which repaints the capsule afterwards. The start value
  // equals that of a card at rest.
  double opacity = 0.72;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const double radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    // The two opacities multiply: black at about 0.2 at rest (0.28 * 0.72), at 0.28 when the row
    // is fully opaque.
    painter.fillPath(capsule, VornaPalette::withOpacity(Qt::black, 0.28 * opacity));
  }
};

// The field's rounded frame: white at 0.08, outlined in the accent at 0.5.
class NameFieldFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, 6, 6);
    painter.fillPath(path, VornaPalette::withOpacity(Qt::white, 0.08));
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.5), 1));
    painter.drawPath(path);
  }
};

// A label that keeps to one line and elides its text at the tail.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Replaces the label's own painting. The text is shortened anew on each paint for the current
  // width, so `text()` keeps the full name and a resize needs no extra work.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QString line = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, line);
  }
};

// An icon button of the card. It takes the focus from the keyboard only (a click leaves the
// focus where it was) and shows it as an accent ring round the icon.
class CardIconButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The icon is painted first, so the ring lies on top of it.
    QToolButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VornaPalette::accent(), 2));
    painter.setBrush(Qt::NoBrush);
    // Half of the pen's width of 2 falls outside the path, hence the inset of 1. On the reveal
    // button, 20 by 20, the ring is 18 high with a radius of 9: a circle.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
  }
};

// The parent owns the button. Symbol, tool tip and accessible name are left to the caller, since
// the rename and select buttons change theirs with the card's state.
QToolButton* makeIconButton(QWidget* parent) {
  auto* button = new CardIconButton(parent);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
  return button;
}

}  // namespace

ProjectCard::ProjectCard(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::TabFocus);
  setAccessibleRole(*this, QAccessible::Button);
  preview_ = new ProjectCardPreview(this);

  controls_ = new ControlCapsule(this);
  auto* controlsRow = new QHBoxLayout(controls_);
  controlsRow->setContentsMargins(8, 8, 8, 8);
  controlsRow->setSpacing(4);
  // Qt's default tab order follows creation: the card itself, rename, select, then reveal further
  // down. Creating them in another order would change how Tab moves through the card.
  renameButton_ = makeIconButton(controls_);
  selectButton_ = makeIconButton(controls_);
  controlsRow->addWidget(renameButton_);
  controlsRow->addWidget(selectButton_);

  nameLabel_ = new ElidedLabel(this);
  nameLabel_->setFont(textFont(TextStyle::headline));
  nameFieldFrame_ = new NameFieldFrame(this);
  // A child of the frame, so showing or hiding the frame takes the field along.
  nameField_ = new QLineEdit(nameFieldFrame_);
  nameField_->setFrame(false);
  nameField_->setPlaceholderText(QStringLiteral("Project name"));
  nameField_->setFont(textFont(TextStyle::headline));
  nameField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  nameField_->installEventFilter(this);
  nameFieldFrame_->hide();

  infoLabel_ = new QLabel(this);
  infoLabel_->setFont(textFont(TextStyle::subheadline, TextWeight::medium));
  revealButton_ = makeIconButton(this);
  setButtonSymbol(*revealButton_, QStringLiteral("folder"), VornaPalette::accent(), 14);
  revealButton_->setToolTip(QStringLiteral("Show in File Manager"));
  revealButton_->setAccessibleName(QStringLiteral("Show in File Manager"));

  // The button accepts focus by Tab only, so a click does not take it from the field, and the edit
  // is still open when this runs. If the click moved the focus, the focus loss would commit first
  // and this handler would start a second rename.
  connect(renameButton_, &QToolButton::clicked, this, [this] {
    if (isEditingName_) {
      commitRename();
    } else {
      beginRename();
    }
  });
  connect(selectButton_, &QToolButton::clicked, this, [this] {
    if (onToggleSelection) onToggleSelection();
  });
  connect(revealButton_, &QToolButton::clicked, this, [this] {
    if (onShowInFileManager) onShowInFileManager();
  });
  // `textEdited` reports the user's typing but not `setText`, so `beginRename` has to set the
  // draft itself.
  connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) { draftName_ = text; });
  connect(nameField_, &QLineEdit::returnPressed, this, &ProjectCard::commitRename);
  refresh();
}

// For a width of 320 the preview is 200 high, and the card 200 + 12 + 24 + 12 + 20 = 268.
int ProjectCard::heightForCardWidth(int width) {
  return static_cast<int>(std::lround(width / 1.6)) + kSpacing + kNameHeight + kSpacing + kInfoHeight;
}

void ProjectCard::setProject(const SavedProjectSummary& project, bool isSelected, bool showsSelection) {
  // `hasProject_` lets the first call through even if the summary equals the default one held
  // since construction.
  if (hasProject_ && project == project_ && isSelected == isSelected_ && showsSelection == showsSelection_) {
    return;
  }
  const bool otherProject = !hasProject_ || project.id != project_.id;
  // An edit of the previous project is dropped, not committed, so its draft can never rename the
  // new one. The flag is cleared first: hiding a focused field makes it lose focus, and the
  // `commitRename` this causes must return at once.
  if (otherProject && isEditingName_) {
    isEditingName_ = false;
    showEditing(false);
  }
  // While the same project is being renamed, a reload with a changed name leaves the user's draft
  // alone.
  if (otherProject || (!isEditingName_ && project.name != project_.name)) {
    draftName_ = QString::fromStdString(project.name);
  }
  project_ = project;
  hasProject_ = true;
  isSelected_ = isSelected;
  showsSelection_ = showsSelection;
  refresh();
  // Selection changes the padding without changing the card's size, so Qt would send no resize.
  // The handler ignores its argument, which makes null acceptable here.
  resizeEvent(nullptr);
  update();
}

QString ProjectCard::badgeText() const { return preview_->badgeText(); }

// The cast holds because the constructor makes `controls_` a `ControlCapsule`.
double ProjectCard::controlsOpacity() const { return static_cast<ControlCapsule*>(controls_)->opacity; }

void ProjectCard::refresh() {
  // The row is fully opaque on a selected card, and on every card passed `showsSelection`.
  const double opacity = showsSelection_ || isSelected_ ? 1.0 : 0.72;
  static_cast<ControlCapsule*>(controls_)->opacity = opacity;
  controls_->update();
  // White ends at about 0.52 at rest (0.72 * 0.72) and at 0.72 when the row is opaque.
  const QColor dim = VornaPalette::withOpacity(Qt::white, 0.72 * opacity);
  const QColor accent = VornaPalette::withOpacity(VornaPalette::accent(), opacity);
  if (isEditingName_) {
    setButtonSymbol(*renameButton_, QStringLiteral("checkmark.circle.fill"), accent, 20);
    renameButton_->setToolTip(QStringLiteral("Save name"));
  } else {
    setButtonSymbol(*renameButton_, QStringLiteral("pencil.circle"), dim, 20);
    renameButton_->setToolTip(QStringLiteral("Rename project"));
  }
  if (isSelected_) {
    setButtonSymbol(*selectButton_, QStringLiteral("checkmark.circle.fill"), accent, 20);
    selectButton_->setToolTip(QStringLiteral("Deselect"));
  } else {
    setButtonSymbol(*selectButton_, QStringLiteral("circle"), dim, 20);
    selectButton_->setToolTip(QStringLiteral("Select"));
  }
  for (QToolButton* button : {renameButton_, selectButton_}) {
    if (button->accessibleName() != button->toolTip()) button->setAccessibleName(button->toolTip());
  }

  // One badge at most, recovery first: a project that needs recovery and also lacks two assets
  // shows "Recovery".
  preview_->setBadgeText(project_.needsRecovery            ? QStringLiteral("Recovery")
                         : project_.missingAssetCount >= 1 ? QStringLiteral("Missing media")
                                                           : QString());
  const QString name = singleLineName(QString::fromStdString(project_.name));
  nameLabel_->setText(name);
  nameLabel_->setToolTip(name);
  // A damaged project's length means nothing: the line says what is wrong instead, in the
  // badge's orange.
  const QString problem = QString::fromStdString(project_.problem);
  QPalette info = infoLabel_->palette();
  info.setColor(QPalette::WindowText,
                problem.isEmpty() ? VornaPalette::withOpacity(Qt::white, 0.55) : VornaPalette::systemOrange());
  infoLabel_->setPalette(info);
  infoLabel_->setText(problem.isEmpty() ? projectDateText(project_.updatedAt) + QStringLiteral("  |  ") +
                                              projectDurationText(project_.duration)
                                        : problem);
  infoLabel_->setToolTip(problem);
  // A screen reader meets the card as a button named by the project, its line as the description.
  if (accessibleName() != name) setAccessibleName(name);
  if (accessibleDescription() != infoLabel_->text()) setAccessibleDescription(infoLabel_->text());
}

// Swaps the label and the field only. Callers set `isEditingName_` beforehand.
void ProjectCard::showEditing(bool editing) {
  nameFieldFrame_->setVisible(editing);
  nameLabel_->setVisible(!editing);
}

void ProjectCard::beginRename() {
  draftName_ = QString::fromStdString(project_.name);
  isEditingName_ = true;
  nameField_->setText(draftName_);
  showEditing(true);
  refresh();
  // Focus is requested once the click, key or menu action that began the rename has been handled.
  // The edit may have ended by then, so the flag is tested again. With `this` as context, the call
  // is dropped if the card is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (isEditingName_) {
      nameField_->setFocus(Qt::OtherFocusReason);
    }
  });
}

void ProjectCard::commitRename() {
  if (!isEditingName_) {
    return;
  }
  const QString trimmed = draftName_.trimmed();
  // A name of nothing but spaces is replaced by the library's default name for the current time,
  // so an empty name is never passed on.
  const QString newName =
      trimmed.isEmpty() ? QString::fromStdString(ProjectLibraryStore::defaultProjectName(Date::now())) : trimmed;
  draftName_ = newName;
  isEditingName_ = false;
  // The field goes away: a keyboard user who committed in it goes on from the card.
  const bool hadFocus = nameField_->hasFocus();
  // The flag is already false here, so the focus loss caused by hiding the field cannot commit a
  // second time.
  showEditing(false);
  // If losing focus was what caused the commit, the field no longer has it, and the focus stays
  // where the user moved it.
  if (hadFocus) setFocus(Qt::OtherFocusReason);
  refresh();
  const QString savedName = QString::fromStdString(project_.name);
  // Names are compared in composed form: "é" as one character and as "e" plus a combining accent
  // count as equal and cause no rename. The callback comes last, when the edit is fully closed.
  if (newName.normalized(QString::NormalizationForm_C) != savedName.normalized(QString::NormalizationForm_C) &&
      onRename) {
    onRename(newName);
  }
}

void ProjectCard::paintEvent(QPaintEvent*) {
  if (!isSelected_) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath ring;
  // Drawn in the padding of 8 that `resizeEvent` leaves round a selected card's contents.
  ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.85), 2));
  painter.drawPath(ring);
}

void ProjectCard::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad carries the keypad modifier, so that one is disregarded.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const int key = event->key();
  if (plain && !isEditingName_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    // A held key repeats. The repeats are swallowed without opening the project again.
    if (!event->isAutoRepeat() && onOpen) onOpen();
    return;
  }
  if (plain && key == Qt::Key_F2 && !isEditingName_) {
    beginRename();
    return;
  }
  if (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier && !isEditingName_) {
    // The empty position is not used: for a keyboard event `contextMenuEvent` places the menu over
    // the preview.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
    contextMenuEvent(&menu);
    return;
  }
  QWidget::keyPressEvent(event);
}

// The focus shows as a white ring inside the preview, apart from the selection's accent ring
// round the whole card.
void ProjectCard::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  preview_->setShowsFocus(true);
}

void ProjectCard::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  preview_->setShowsFocus(false);
}

void ProjectCard::resizeEvent(QResizeEvent*) {
  // The card keeps its height when selected. At 320 by 268 the contents become 304 wide, the
  // preview 190 high, and the info row ends at 8 + 190 + 12 + 24 + 12 + 20 = 266.
  const int padding = isSelected_ ? 8 : 0;
  const QRect inner = rect().adjusted(padding, padding, -padding, -padding);
  const int previewHeight = static_cast<int>(std::lround(inner.width() / 1.6));
  preview_->setGeometry(inner.left(), inner.top(), inner.width(), previewHeight);
  const QSize controlsSize = controls_->sizeHint();
  // `QRect::right()` is left + width - 1, so 1 is added to align the capsule with the true edge.
  controls_->setGeometry(inner.right() + 1 - controlsSize.width(), inner.top(), controlsSize.width(),
                         controlsSize.height());
  // The capsule overlaps the preview and must stay above it to be seen and clicked.
  controls_->raise();
  const int nameTop = inner.top() + previewHeight + kSpacing;
  nameLabel_->setGeometry(inner.left(), nameTop, inner.width(), kNameHeight);
  nameFieldFrame_->setGeometry(inner.left(), nameTop, inner.width(), kNameHeight);
  // Relative to the frame, not the card. The width is kept from going negative on a very narrow
  // card.
  nameField_->setGeometry(8, 1, std::max(0, inner.width() - 16), kNameHeight - 2);
  const int infoTop = nameTop + kNameHeight + kSpacing;
  const int revealSize = kInfoHeight;
  revealButton_->setGeometry(inner.right() + 1 - revealSize, infoTop, revealSize, revealSize);
  infoLabel_->setGeometry(inner.left(), infoTop, std::max(0, inner.width() - revealSize - 4), kInfoHeight);
}

void ProjectCard::mouseReleaseEvent(QMouseEvent* event) {
  // The project opens on release, so moving off the card before letting go cancels the click.
  // During a rename a click never opens it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !isEditingName_ && onOpen) {
    onOpen();
  }
}

void ProjectCard::contextMenuEvent(QContextMenuEvent* event) {
  // The menu is rebuilt each time so that its first item matches the current selection. The
  // previous one lives until the next opening or the card's end.
  delete contextMenu_;
  contextMenu_ = new QMenu(this);
  const QColor white = Qt::white;
  QAction* select = contextMenu_->addAction(
      symbolIcon(isSelected_ ? QStringLiteral("xmark.circle") : QStringLiteral("checkmark.circle"), white),
      isSelected_ ? QStringLiteral("Deselect") : QStringLiteral("Select"));
  QAction* rename = contextMenu_->addAction(symbolIcon(QStringLiteral("pencil"), white), QStringLiteral("Rename"));
  QAction* reveal =
      contextMenu_->addAction(symbolIcon(QStringLiteral("folder"), white), QStringLiteral("Show in File Manager"));
  connect(select, &QAction::triggered, this, [this] {
    if (onToggleSelection) onToggleSelection();
  });
  connect(rename, &QAction::triggered, this, &ProjectCard::beginRename);
  connect(reveal, &QAction::triggered, this, [this] {
    if (onShowInFileManager) onShowInFileManager();
  });
  // From the keyboard the menu opens on the card's preview with its first item active, ready
  // for the arrows.
  const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
  // `popup` returns at once; the chosen action arrives later through the connections above.
  contextMenu_->popup(fromKeyboard ? mapToGlobal(preview_->geometry().center()) : event->globalPos());
  if (fromKeyboard) contextMenu_->setActiveAction(select);
}

bool ProjectCard::eventFilter(QObject* watched, QEvent* event) {
  // Return in the field commits, and goes no further: the field lets it pass on to the card,
  // where it would open the project.
  if (watched == nameField_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      commitRename();
      return true;
    }
  }
  // Losing focus commits, except to a popup (the context menu) that gives it back.
  if (watched == nameField_ && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    // Does nothing if the edit has already ended. The event still goes on to the field, which
    // needs it to leave its own focused state.
    commitRename();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vorna
