/*
 * Lists the capture options of one slot as selectable rows grouped by kind, and reports refresh,
 * choice and clear as signals without acting on them. The owner pushes the state in through
 * showState, which updates the header, switches between the list and the empty message, and
 * rebuilds the rows only when the options or notes differ from those last shown. Selection is
 * applied separately after that, so a change of source alone keeps the existing rows. Row and note
 * pointers are kept beside the layout and are renewed with each rebuild.
 */
#include "ui/controls/SourcePickerContent.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>

#include "ui/controls/ContentUnavailableLabelView.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/controls/SourcePickerOptionRow.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/PopoverScrollList.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

namespace {

struct Section {
  SourceKind kind;
  const char* title;
};

// Sections appear in this order, whatever the order of the options. An option whose kind is not
// listed here gets no row.
constexpr std::array<Section, 3> kSections = {{{SourceKind::displayCapture, "Displays"},
                                               {SourceKind::windowCapture, "Windows"},
                                               {SourceKind::cameraCapture, "Cameras"}}};

QString refreshSymbol(bool isRefreshing) {
  return isRefreshing ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("arrow.clockwise");
}

}  // namespace

SourcePickerContent::SourcePickerContent(SourceID slot, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  const QFont headerFont = textFont(TextStyle::subheadline, TextWeight::semibold);
  auto* icon = new SymbolIconLabel(QStringLiteral("plus.viewfinder"), this);
  icon->setIconSize(headerFont.pixelSize() * 1.1);
  const QString slotName = slot == SourceID::source1 ? QStringLiteral("Source 1") : QStringLiteral("Source 2");
  header->addWidget(icon);
  header->addWidget(makeControlLabel(QStringLiteral("Choose ") + slotName, headerFont, primaryTextColor(), this));
  header->addStretch(1);
  refresh_ = new StyledButton(ButtonLook::bordered, this);
  refresh_->setSymbol(refreshSymbol(false));
  refresh_->setHelp(QStringLiteral("Refresh sources"));
  header->addWidget(refresh_);
  column->addLayout(header);
  column->addWidget(makeDivider(this));

  empty_ = new ContentUnavailableLabelView(QStringLiteral("No sources found"),
                                           QStringLiteral("Open the app or camera you want to capture, then refresh."),
                                           this);
  column->addWidget(empty_);
  // Created without a parent and handed to the scroll list below; rebuildSections later refills
  // its layout.
  sections_ = new QWidget;
  auto* sectionColumn = new QVBoxLayout(sections_);
  sectionColumn->setContentsMargins(0, 0, 0, 0);
  sectionColumn->setSpacing(12);
  // The sections scroll where the screen is too short for them; the header and "Clear
  // Source" stay in view.
  list_ = new PopoverScrollList(sections_, this);
  column->addWidget(list_, 1);
  // Kept in a member, unlike the divider under the header, because it is hidden together with the
  // list.
  footerDivider_ = makeDivider(this);
  column->addWidget(footerDivider_);
  clear_ = new StyledButton(QStringLiteral("Clear Source"), QStringLiteral("xmark.circle"), ButtonLook::bordered, this);
  clear_->setContentAlignment(Qt::AlignLeft);
  clear_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(clear_);

  // Signal to signal: the owner decides what a click does, and the picker's look changes with the
  // next showState.
  connect(refresh_, &QAbstractButton::clicked, this, &SourcePickerContent::refreshRequested);
  connect(clear_, &QAbstractButton::clicked, this, &SourcePickerContent::clearRequested);
}

void SourcePickerContent::showState(const std::vector<CaptureSourceOption>& options, bool isRefreshing,
                                    const SourceDefinition& source, const std::vector<ScreenSourceNote>& notes) {
  refresh_->setSymbol(refreshSymbol(isRefreshing));
  refresh_->setEnabled(!isRefreshing);

  const bool isEmpty = options.empty();
  // With no options yet, the title tells a search still running from one that found nothing.
  empty_->setTitle(isRefreshing ? QStringLiteral("Refreshing sources") : QStringLiteral("No sources found"));
  empty_->setVisible(isEmpty);
  list_->setVisible(!isEmpty);
  footerDivider_->setVisible(!isEmpty);
  clear_->setVisible(!isEmpty);
  // Clearing needs a bound source; clearChosen in the card checks the same thing again.
  clear_->setEnabled(source.kind.has_value());

  // The flag makes the first call build even for empty lists, which would otherwise equal the
  // initial shownOptions_ and shownNotes_. A change of only the source or the refresh state skips
  // the rebuild.
  if (!hasShownOptions_ || options != shownOptions_ || notes != shownNotes_) rebuildSections(options, notes);
  // Runs on each call, since rebuilt rows start unselected and kept rows may have to give up their
  // selection to another.
  for (SourcePickerOptionRow* row : rows_) row->setSelected(row->option().matches(source));
}

// Replaces the sections with ones made from the given options and notes, and remembers both for
// the next comparison in showState.
void SourcePickerContent::rebuildSections(const std::vector<CaptureSourceOption>& options,
                                          const std::vector<ScreenSourceNote>& notes) {
  shownOptions_ = options;
  shownNotes_ = notes;
  hasShownOptions_ = true;
  // The lists hold plain pointers to widgets deleted just below, so they are emptied first.
  rows_.clear();
  notes_.clear();
  sectionTitles_.clear();
  QLayout* column = sections_->layout();
  // takeAt(0) returns null once the layout is empty. A layout item does not own its widget, so
  // both are deleted; a block takes its title, rows and notes with it as children.
  while (QLayoutItem* item = column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const Section& section : kSections) {
    QWidget* block = nullptr;
    // Creates the block on first use and returns the same one afterwards, so a kind with neither
    // an option nor a note leaves no empty heading. Two displays and a note about windows give the
    // titles Displays and Windows, and no Cameras.
    const auto sectionBlock = [&] {
      if (block) return block;
      block = new QWidget(sections_);
      // One of the options is chosen: radio buttons, in a group named by the section.
      setAccessibleChoiceGroup(*block, QString::fromLatin1(section.title));
      auto* stack = new QVBoxLayout(block);
      stack->setContentsMargins(0, 0, 0, 0);
      stack->setSpacing(8);
      stack->addWidget(makeControlLabel(QString::fromLatin1(section.title),
                                        textFont(TextStyle::caption, TextWeight::semibold), secondaryTextColor(),
                                        block));
      column->addWidget(block);
      sectionTitles_.append(QString::fromLatin1(section.title));
      return block;
    };
    for (const CaptureSourceOption& option : options) {
      if (option.kind != section.kind) continue;
      // The sectionBlock() call in this line is what makes `block` non-null for the next one.
      auto* row = new SourcePickerOptionRow(option, false, sectionBlock());
      block->layout()->addWidget(row);
      rows_.push_back(row);
      // The option is read from the row at the click. The connection ends when a rebuild deletes
      // the row, so the captured pointer is not used afterwards.
      connect(row, &QAbstractButton::clicked, this, [this, row] { emit optionChosen(row->option()); });
    }
    // Notes come after the rows of their section, and a note alone is enough to create the
    // section.
    for (const ScreenSourceNote& note : notes) {
      if (note.kind != section.kind) continue;
      QLabel* text =
          makeControlLabel(QString::fromStdString(note.text), textFont(TextStyle::caption2, TextWeight::medium),
                           secondaryTextColor(), sectionBlock());
      text->setWordWrap(true);
      // Whole, however many lines it wraps to: the list scrolls rather than clip it.
      text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
      block->layout()->addWidget(text);
      notes_.push_back(text);
    }
  }
}

// Titles of the sections built last, in display order.
QStringList SourcePickerContent::sectionTitles() const { return sectionTitles_; }

}  // namespace vorna
