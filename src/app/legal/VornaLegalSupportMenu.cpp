#include "app/legal/VornaLegalSupportMenu.hpp"

#include <QDesktopServices>
#include <QMenu>

#include "app/legal/SupportMail.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

VornaLegalSupportMenu::VornaLegalSupportMenu(const AppInfo& info, QWidget* parent)
    : QToolButton(parent), info_(info), menu_(new QMenu(this)) {
  setButtonSymbol(*this, QStringLiteral("gearshape"), VornaPalette::accent(), 16);
  setFixedSize(34, 28);
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Legal and support"));
  setAccessibleName(QStringLiteral("Legal and Support"));
  setStyleSheet(
      QStringLiteral("QToolButton { color: rgb(48, 209, 88); background: rgba(48, 209, 88, 20);"
                     " border: none; border-radius: 8px; }"
                     "QToolButton:focus { border: 2px solid rgb(48, 209, 88); }"
                     "QToolButton::menu-indicator { image: none; width: 0px; }"));

  menu_->setPalette(darkFusionPalette());
  menu_->setStyleSheet(
      QStringLiteral("QMenu::separator { height: 1px; background: rgba(255, 255, 255, 40); margin: 4px 8px; }"));
  // Each item leads with its symbol, in the menu's text colour (greyed with the version).
  const QColor symbolColour = darkFusionPalette().color(QPalette::Active, QPalette::Text);
  const auto addItem = [this, &symbolColour](const QString& text, const QString& symbol) {
    QAction* action = menu_->addAction(symbolIcon(symbol, symbolColour, 14), text);
    action->setProperty(kSymbolNameProperty, symbol);
    action->setIconVisibleInMenu(true);
    return action;
  };
  connect(addItem(QStringLiteral("Privacy"), QStringLiteral("hand.raised")), &QAction::triggered, this,
          [this] { emit legalDocumentRequested(VornaLegalDocument::privacyPolicy); });
  connect(addItem(QStringLiteral("Terms"), QStringLiteral("doc.text")), &QAction::triggered, this,
          [this] { emit legalDocumentRequested(VornaLegalDocument::termsOfUse); });
  menu_->addSeparator();
  connect(addItem(QStringLiteral("Contact Support"), QStringLiteral("envelope")), &QAction::triggered, this,
          [this] { contactSupport(); });
  menu_->addSeparator();
  addItem(appVersionText(), QStringLiteral("info.circle"))->setEnabled(false);

  setMenu(menu_);
  setPopupMode(QToolButton::InstantPopup);
}

void VornaLegalSupportMenu::contactSupport() {
  if (const std::optional<QUrl> url = supportMailUrl(info_)) {
    QDesktopServices::openUrl(*url);
  }
}

QString VornaLegalSupportMenu::supportMailBody() const { return vorna::supportMailBody(info_); }

QString VornaLegalSupportMenu::appVersionText() const { return vorna::appVersionText(info_); }

}  // namespace vorna
