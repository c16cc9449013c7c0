/*
 * Builds a fixed-size dialog for one legal document: a header with title, date and close button, a
 * thin divider, and a scrolling column of sections. The constructor does all the work, and
 * `makeHeader` and `makeSections` read `document_`, which is why it is set in the initialiser
 * list. Widgets are parented to the sheet or its children, so Qt deletes them with it.
 */
#include "app/legal/VornaLegalDocumentSheet.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/legal/SupportMail.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr int sheetWidth = 620;
constexpr int sheetHeight = 680;
constexpr int padding = 24;

QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, bool secondary, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // By default QLabel guesses whether a text is rich text; fixing the format shows any markup
  // characters, for instance in the configured address, literally.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  if (secondary) {
    QPalette palette = label->palette();
    // Alpha 153 of 255 is 60 %, so secondary text lets the panel colour show through.
    palette.setColor(QPalette::WindowText, QColor(235, 235, 245, 153));
    label->setPalette(palette);
  }
  return label;
}

}  // namespace

VornaLegalDocumentSheet::VornaLegalDocumentSheet(VornaLegalDocument document, const AppInfo& info, QWidget* parent)
    : QDialog(parent), document_(document) {
  setWindowTitle(title(document));
  // Shown inside the home screen's window, it is no window of its own: a screen reader takes
  // its name from here, not from the title.
  setAccessibleName(title(document));
  // The sheet stands on the panel colour, its scrolling sections too.
  applyDarkPalette(*this);
  // Starts from the palette as it is after `applyDarkPalette`, so only the window colour is
  // replaced. Taking the copy earlier would lose the dark colours.
  QPalette panel = palette();
  panel.setColor(QPalette::Window, VornaPalette::panelBackground());
  setPalette(panel);
  setFixedSize(sheetWidth, sheetHeight);

  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20); border: none;"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(makeHeader());
  layout->addWidget(divider);
  // The stretch of 1 gives the sections all the height that the header and the divider leave of
  // the 680.
  layout->addWidget(makeSections(info), 1);
}

QWidget* VornaLegalDocumentSheet::makeHeader() {
  auto* header = new QWidget(this);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  // The labels are given `header` as parent explicitly, since `titles` belongs to no widget until
  // `row` takes it in below.
  titles->addWidget(makeLabel(title(document_), 22, QFont::Bold, false, header));
  titles->addWidget(
      makeLabel(QStringLiteral("Last updated ") + legalDocumentsLastUpdated(), 11, QFont::Medium, true, header));

  closeButton_ = new QToolButton(header);
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  setButtonSymbol(*closeButton_, QStringLiteral("xmark"), VornaPalette::withOpacity(Qt::white, 0.6), 13);
  closeButton_->setToolTip(QStringLiteral("Close"));
  closeButton_->setAccessibleName(QStringLiteral("Close"));
  closeButton_->setFixedSize(32, 32);
  closeButton_->setCursor(Qt::PointingHandCursor);
  closeButton_->setStyleSheet(
      QStringLiteral("QToolButton { color: rgba(235, 235, 245, 153); background: rgba(255, 255, 255, 20);"
                     " border: none; border-radius: 8px; font-size: 13px; font-weight: 600; }"
                     "QToolButton:pressed { background: rgba(255, 255, 255, 36); }"
                     "QToolButton:focus { border: 2px solid rgb(48, 209, 88); }"));
  // Closing goes through `reject`, as the Escape key does in a QDialog, so both end with the same
  // result.
  connect(closeButton_, &QToolButton::clicked, this, &QDialog::reject);

  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(padding, padding, padding, padding);
  row->setSpacing(16);
  row->addLayout(titles);
  row->addStretch(1);
  row->addWidget(closeButton_, 0, Qt::AlignVCenter);
  return header;
}

QWidget* VornaLegalDocumentSheet::makeSections(const AppInfo& info) {
  auto* scroll = new QScrollArea(this);
  // The focus rests here to scroll the text with the keys; a screen reader reads it as the
  // document it is.
  setAccessibleRole(*scroll, QAccessible::Document);
  scroll->setAccessibleName(title(document_));
  scroll->setObjectName(QStringLiteral("sections"));
  // The column follows the viewport's width, which makes the bodies wrap instead of running past
  // the edge; no horizontal bar is needed then.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A permanent bar keeps the text width constant, so the line breaks do not depend on how long
  // the document is.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* column = new QWidget(scroll);
  column->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(24);
  // A missing address becomes an empty string, which `sections` answers with its general wording.
  // The returned vector lives until the loop ends.
  for (const VornaLegalSection& section : sections(document_, supportAddress(info).value_or(QString()))) {
    auto* block = new QVBoxLayout;
    block->setSpacing(8);
    QLabel* sectionTitle = makeLabel(section.title, 15, QFont::DemiBold, false, column);
    sectionTitle->setObjectName(QStringLiteral("sectionTitle"));
    QLabel* body = makeLabel(section.body, 13, QFont::Normal, true, column);
    body->setObjectName(QStringLiteral("sectionBody"));
    body->setWordWrap(true);
    // Lets the reader select and copy text, such as the support address in the last section.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    block->addWidget(sectionTitle);
    block->addWidget(body);
    layout->addLayout(block);
  }
  // Takes up spare height, so sections shorter than the viewport stay together at the top.
  layout->addStretch(1);
  scroll->setWidget(column);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

}  // namespace vorna
