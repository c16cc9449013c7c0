/*
 * Lays out the picker's column once and leaves everything that changes to `showState`, which swaps
 * the empty message with the scrolling list, rebuilds the rows if the options differ, and then
 * marks the selected one. The click handlers only emit `inputChosen` or `noAudioChosen`; a new
 * choice is marked here when `showState` is called with it.
 */
#include "ui/controls/AudioInputPickerContent.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls/AudioInputPickerOptionRow.hpp"
#include "ui/controls/ContentUnavailableLabelView.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/PopoverScrollList.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

AudioInputPickerContent::AudioInputPickerContent(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  const QFont headerFont = textFont(TextStyle::subheadline, TextWeight::semibold);
  auto* icon = new SymbolIconLabel(QStringLiteral("mic"), this);
  icon->setIconSize(headerFont.pixelSize() * 1.1);
  header->addWidget(icon);
  header->addWidget(makeControlLabel(QStringLiteral("Choose Audio"), headerFont, primaryTextColor(), this));
  header->addStretch(1);
  column->addLayout(header);
  column->addWidget(makeDivider(this));

  empty_ = new ContentUnavailableLabelView(QStringLiteral("No audio inputs found"), QString::fromLatin1(kEmptyMessage),
                                           this);
  column->addWidget(empty_);
  list_ = new QWidget;
  // One of the microphones is chosen: radio buttons, in a group.
  setAccessibleChoiceGroup(*list_, QStringLiteral("Microphones"));
  auto* list = new QVBoxLayout(list_);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(8);
  list->addWidget(makeControlLabel(QStringLiteral("Microphones"), textFont(TextStyle::caption, TextWeight::semibold),
                                   secondaryTextColor(), list_));
  // The microphones scroll where the screen is too short for them; "No Audio" stays in view.
  scrollList_ = new PopoverScrollList(list_, this);
  // The stretch factor of 1 gives spare height to the list, as the other items in the column have
  // none.
  column->addWidget(scrollList_, 1);
  column->addWidget(makeDivider(this));
  noAudio_ = new StyledButton(QStringLiteral("No Audio"), QStringLiteral("xmark.circle"), ButtonLook::bordered, this);
  noAudio_->setContentAlignment(Qt::AlignLeft);
  noAudio_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(noAudio_);
  connect(noAudio_, &QAbstractButton::clicked, this, &AudioInputPickerContent::noAudioChosen);
}

void AudioInputPickerContent::showState(const std::vector<AudioInputDefinition>& options, bool isRefreshing,
                                        const std::optional<AudioInputDefinition>& selected) {
  // The empty message depends on the options alone: during a refresh with options present, the
  // list stays visible and the "Refreshing" title is set on a hidden label.
  const bool isEmpty = options.empty();
  empty_->setTitle(isRefreshing ? QStringLiteral("Refreshing audio inputs") : QStringLiteral("No audio inputs found"));
  empty_->setVisible(isEmpty);
  scrollList_->setVisible(!isEmpty);
  // A selection with an empty id counts as none. One whose id is missing from `options` marks no
  // row, yet "No Audio" stays enabled so that it can be cleared.
  const bool hasSelection = selected.has_value() && !selected->id.empty();
  noAudio_->setEnabled(hasSelection);
  // `shownOptions_` is unset before the first call, so that call builds the rows. Later calls with
  // equal options keep the existing widgets, and the selection loop must come after because new
  // rows start unselected.
  if (!shownOptions_ || *shownOptions_ != options) rebuildRows(options);
  for (AudioInputPickerOptionRow* row : rows_)
    row->setSelected(hasSelection && !row->input().id.empty() && row->input().id == selected->id);
}

void AudioInputPickerContent::rebuildRows(const std::vector<AudioInputDefinition>& options) {
  shownOptions_ = options;
  // Deleting a widget takes it out of its layout and drops its connections at once. The
  // "Microphones" caption is not in `rows_`, so it stays at the top.
  for (AudioInputPickerOptionRow* row : rows_) delete row;
  rows_.clear();
  for (const AudioInputDefinition& input : options) {
    auto* row = new AudioInputPickerOptionRow(input, false, list_);
    list_->layout()->addWidget(row);
    rows_.push_back(row);
    // The input is read from the row, since `options` may be gone by the time of a click. The
    // captured pointer is valid whenever this runs, as the connection ends with the row.
    connect(row, &QAbstractButton::clicked, this, [this, row] { emit inputChosen(row->input()); });
  }
}

}  // namespace vorna
