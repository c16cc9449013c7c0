#pragma once

#include <QDialog>

#include "app/AppInfo.hpp"
#include "app/legal/VornaLegalDocument.hpp"

class QToolButton;

namespace vorna {

// One legal document on a fixed 620 by 680 sheet: its title, the "Last updated" line, a
// close button, and the sections in a scrolling column whose texts can be selected and copied.
// The home screen shows it inside its window (InWindowSheet.hpp). The close button and
// Escape reject the dialog; the presenter learns of it through `QDialog::finished`.
class VornaLegalDocumentSheet : public QDialog {
  Q_OBJECT

 public:
  VornaLegalDocumentSheet(VornaLegalDocument document, const AppInfo& info, QWidget* parent = nullptr);

  VornaLegalDocument document() const { return document_; }
  QToolButton* closeButton() const { return closeButton_; }

 private:
  QWidget* makeHeader();
  QWidget* makeSections(const AppInfo& info);

  VornaLegalDocument document_;
  QToolButton* closeButton_ = nullptr;
};

}  // namespace vorna
