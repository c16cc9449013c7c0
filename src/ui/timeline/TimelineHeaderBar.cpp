/*
 * Builds two rows of timeline controls and keeps them in step with the view. The constructors
 * create the widgets and connect each click to one of the view's methods or action callbacks. Data
 * comes back the other way through refresh(), which reads the view's inputs and sets texts,
 * visibility and enabled states. The constructors do not call refresh(), so the owner has to call
 * it once at the start and again whenever the inputs or the playhead change.
 */
#include "ui/timeline/TimelineHeaderBar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelineFittedLabel.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/timeline/TimelineSelectionSummary.hpp"

namespace vorna {

namespace {

constexpr double kSummaryMinimumScale = 0.8;

const QColor& secondaryText() {
  static const QColor color = QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.6f);
  return color;
}

// The parent owns the button. It takes no keyboard focus, so a click leaves the focus, and with it
// the keys, where they were. A button with neither title nor help gets no accessible name here, so
// its caller must set one.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& title, const char* symbol,
                        const QColor& symbolColour, const QString& help, const QFont& font) {
  auto* button = new QPushButton(title, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(font);
  button->setFocusPolicy(Qt::NoFocus);
  setButtonSymbol(*button, QString::fromLatin1(symbol), symbolColour, 14);
  if (!help.isEmpty()) {
    button->setToolTip(help);
    // A symbol alone says nothing to a screen reader: the help is the name.
    if (title.isEmpty()) button->setAccessibleName(help);
  }
  return button;
}

// Works on a copy, because palette() gives read-only access; the changed copy has to be set back
// to take effect.
void tint(QPushButton& button, const QColor& colour, const QColor& text) {
  QPalette palette = button.palette();
  palette.setColor(QPalette::Button, colour);
  palette.setColor(QPalette::ButtonText, text);
  button.setPalette(palette);
}

// An action that was not supplied is an empty std::function, and calling one throws; here the
// click simply does nothing.
void call(const std::function<void()>& action) {
  if (action) action();
}

// The margins are cleared because a layout's default ones would push the group out of line with
// its neighbours. Callers add their buttons through layout().
QWidget* row(QWidget* parent, int spacing) {
  auto* widget = new QWidget(parent);
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return widget;
}

}  // namespace

// The view is held by reference and must outlive the bar, since clicks and refresh() both go
// through it.
TimelineHeaderBar::TimelineHeaderBar(TimelinePlaceholderView& view, QWidget* parent) : QWidget(parent), view_(view) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);

  // A button used as a label, so that the symbol and text are set up as on the other buttons. It
  // is flat, takes no focus and lets mouse events through to what lies behind it.
  auto* title = new QPushButton(QStringLiteral("Timeline"), this);
  title->setObjectName(QStringLiteral("title"));
  title->setFlat(true);
  title->setEnabled(true);
  title->setFocusPolicy(Qt::NoFocus);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  title->setFont(textFont(TextStyle::headline));
  setButtonSymbol(*title, QStringLiteral("timeline.selection"), Qt::white, 14);
  layout->addWidget(title);
  // This stretch and the equal one after the history group share the spare width, which holds the
  // two middle groups between the title and the trailing group.
  layout->addStretch(1);

  const QFont groupFont = textFont(TextStyle::subheadline, TextWeight::semibold);
  // Transport and history each have a widget of their own, so that refresh() can hide a whole
  // group with one call.
  transport_ = row(this, 8);
  backToStart_ = makeButton(transport_, "backToStart", {}, "backward.end.fill", Qt::white,
                            QStringLiteral("Back to start"), groupFont);
  playPause_ = makeButton(transport_, "playPause", QStringLiteral("Play"), "play.fill", Qt::black, {}, groupFont);
  tint(*playPause_, VornaPalette::accent(), Qt::black);
  transport_->layout()->addWidget(backToStart_);
  transport_->layout()->addWidget(playPause_);
  layout->addWidget(transport_);

  history_ = row(this, 8);
  undo_ = makeButton(history_, "undo", {}, "arrow.uturn.backward", Qt::white, QStringLiteral("Undo timeline edit"),
                     groupFont);
  redo_ = makeButton(history_, "redo", {}, "arrow.uturn.forward", Qt::white, QStringLiteral("Redo timeline edit"),
                     groupFont);
  history_->layout()->addWidget(undo_);
  history_->layout()->addWidget(redo_);
  layout->addWidget(history_);
  layout->addStretch(1);

  auto* trailing = row(this, 8);
  highlight_ =
      makeButton(trailing, "highlight", {}, "bookmark.fill", Qt::black, QStringLiteral("Add highlight"), groupFont);
  tint(*highlight_, VornaPalette::highlight(), Qt::black);
  shortcuts_ = makeButton(trailing, "shortcuts", {}, "keyboard", VornaPalette::systemBlue(),
                          QStringLiteral("Timeline shortcuts"), groupFont);
  status_ = new QLabel(trailing);
  status_->setObjectName(QStringLiteral("status"));
  // Digits of equal width keep the text from jittering as the time in it runs.
  status_->setFont(monospacedDigitsFont(textStylePixelSize(TextStyle::caption), TextWeight::medium));
  QPalette palette = status_->palette();
  palette.setColor(QPalette::WindowText, secondaryText());
  status_->setPalette(palette);
  trailing->layout()->addWidget(highlight_);
  trailing->layout()->addWidget(shortcuts_);
  trailing->layout()->addWidget(status_);
  layout->addWidget(trailing);

  // The actions are looked up at each click and not captured here, so the connections need no
  // renewal when the view's actions change.
  connect(backToStart_, &QPushButton::clicked, this, [this] {
    if (view_.actions().seek) view_.actions().seek(0);
  });
  connect(playPause_, &QPushButton::clicked, this, [this] { call(view_.actions().togglePlayback); });
  connect(undo_, &QPushButton::clicked, this, [this] { call(view_.actions().undo); });
  connect(redo_, &QPushButton::clicked, this, [this] { call(view_.actions().redo); });
  connect(highlight_, &QPushButton::clicked, this, [this] { call(view_.actions().addHighlightMarker); });
  connect(shortcuts_, &QPushButton::clicked, this, [this] { view_.setShortcutsSheetPresented(true); });
}

void TimelineHeaderBar::refresh() {
  const TimelineViewInputs& in = view_.inputs();
  const bool editable = in.isEditable;
  const bool hasContent = in.timelineDuration > 0;
  transport_->setVisible(editable);
  // Undo and redo disappear during playback, while the transport stays so that playback can be
  // paused.
  history_->setVisible(editable && !in.isPlaying);
  backToStart_->setEnabled(editable && hasContent);
  playPause_->setEnabled(editable && hasContent);
  // One button serves both states: the text and symbol follow isPlaying, while the click calls the
  // same toggle either way.
  playPause_->setText(in.isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
  setButtonSymbol(*playPause_, in.isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), Qt::black,
                  14);
  undo_->setEnabled(in.canUndo);
  redo_->setEnabled(in.canRedo);
  highlight_->setEnabled(editable && !in.isPlaying);
  status_->setText(
      QString::fromStdString(timelineStatusText(editable, view_.playheadTime(), in.timelineLength(), in.actionCount)));
}

// As with the header, the view is held by reference and must outlive the toolbar.
TimelineEditToolbar::TimelineEditToolbar(TimelinePlaceholderView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const QFont font = textFont(TextStyle::caption, TextWeight::semibold);
  const QColor red = VornaPalette::recording();
  trimStart_ = makeButton(this, "trimStart", QStringLiteral("Trim Start"), "backward.end", Qt::white, {}, font);
  trimEnd_ = makeButton(this, "trimEnd", QStringLiteral("Trim End"), "forward.end", Qt::white, {}, font);
  delete_ = makeButton(this, "delete", {}, "trash", red, {}, font);
  // Set by hand because the button has neither a title nor a help text to take a name from; the
  // cut button below needs the same.
  delete_->setAccessibleName(QStringLiteral("Delete"));
  // One line that shrinks to 0.8 of its size before it is cut.
  summary_ = new TimelineFittedLabel(monospacedDigitsFont(textStylePixelSize(TextStyle::caption), TextWeight::medium),
                                     secondaryText(), kSummaryMinimumScale, this);
  summary_->setObjectName(QStringLiteral("selectionSummary"));
  summary_->setHorizontalAlignment(Qt::AlignHCenter);
  summary_->setMinimumWidth(40);
  // Ignored makes the layout disregard the summary's size hint, so a longer text does not push the
  // buttons aside. The label takes the width left over through its stretch of 1, keeps at least 40
  // points and shrinks its text to fit.
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // What the timeline's keys and the mouse select, split, move or delete changes the summary:
  // a status, so that a screen reader announces what they did.
  setAccessibleStatus(*summary_, {});
  cut_ = makeButton(this, "cut", {}, "scissors", red, {}, font);
  cut_->setAccessibleName(QStringLiteral("Cut range"));
  clearRange_ = makeButton(this, "clearRange", {}, "xmark", red, QStringLiteral("Clear range"), font);
  in_ = makeButton(this, "in", QStringLiteral("In"), "arrow.left.to.line", Qt::white, {}, font);
  out_ = makeButton(this, "out", QStringLiteral("Out"), "arrow.right.to.line", Qt::white, {}, font);
  // The casts give the braced list a single element type, which the loop needs to deduce it from
  // pointers to different classes.
  for (QWidget* w :
       {static_cast<QWidget*>(trimStart_), static_cast<QWidget*>(trimEnd_), static_cast<QWidget*>(delete_)}) {
    layout->addWidget(w);
  }
  layout->addWidget(summary_, 1);
  for (QWidget* w : {static_cast<QWidget*>(cut_), static_cast<QWidget*>(clearRange_), static_cast<QWidget*>(in_),
                     static_cast<QWidget*>(out_)}) {
    layout->addWidget(w);
  }

  // Trimming, deleting and cutting go through methods of the view; the range buttons call the
  // supplied actions directly.
  connect(trimStart_, &QPushButton::clicked, this, [this] { view_.trimTimelineStartAtCursor(); });
  connect(trimEnd_, &QPushButton::clicked, this, [this] { view_.trimTimelineEndAtCursor(); });
  connect(delete_, &QPushButton::clicked, this, [this] { view_.deleteSelection(); });
  connect(cut_, &QPushButton::clicked, this, [this] { view_.cutEditRange(); });
  connect(clearRange_, &QPushButton::clicked, this, [this] { call(view_.actions().clearEditRange); });
  connect(in_, &QPushButton::clicked, this, [this] { call(view_.actions().setEditRangeStartAtCursor); });
  connect(out_, &QPushButton::clicked, this, [this] { call(view_.actions().setEditRangeEndAtCursor); });
}

void TimelineEditToolbar::refresh() {
  const TimelineViewInputs& in = view_.inputs();
  const bool idle = in.isEditable && !in.isPlaying;
  trimStart_->setEnabled(idle);
  trimEnd_->setEnabled(idle);
  // Delete and cut ask the view, whose methods their clicks also call, instead of relying on the
  // idle test used for trimming and for setting the range.
  delete_->setEnabled(view_.canDeleteSelection());
  cut_->setEnabled(view_.canCutEditRange());
  clearRange_->setEnabled(in.canClearEditRange);
  in_->setEnabled(idle);
  out_->setEnabled(idle);
  const QString text = QString::fromStdString(selectionSummary(in.selection));
  summary_->setText(text);
  // The tooltip carries the whole summary, which the label may have cut for lack of width.
  summary_->setToolTip(text);
  setAccessibleStatus(*summary_, text);
}

}  // namespace vorna
