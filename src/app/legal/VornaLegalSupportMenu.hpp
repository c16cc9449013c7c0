#pragma once

#include <QToolButton>

#include "app/AppInfo.hpp"
#include "app/legal/VornaLegalDocument.hpp"

class QAction;
class QMenu;

namespace vorna {

// The gear button of the home screen's header. It pulls down a menu of, in order: "Privacy",
// "Terms", a separator, "Contact Support", a separator, and the application's version, which
// is always disabled. The document items emit `legalDocumentRequested`; the home screen then
// presents `VornaLegalDocumentSheet`. `info` must outlive the menu.
class VornaLegalSupportMenu : public QToolButton {
  Q_OBJECT

 public:
  explicit VornaLegalSupportMenu(const AppInfo& info, QWidget* parent = nullptr);

  // Opens a new support e-mail in the user's mail application. When no address is configured,
  // or nothing opens the link, nothing happens and nothing is reported.
  void contactSupport();
  QString supportMailBody() const;
  QString appVersionText() const;

  QMenu* pullDownMenu() const { return menu_; }

 signals:
  void legalDocumentRequested(vorna::VornaLegalDocument document);

 private:
  const AppInfo& info_;
  QMenu* menu_;
};

}  // namespace vorna
