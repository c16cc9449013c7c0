#pragma once

// Return and Enter press the focused button on every screen, as Space does: Qt's buttons take
// Return only as a dialog's default button, so a keyboard user on a button outside a dialog
// would press Return for nothing. An application event filter that clicks the focused enabled
// QAbstractButton for a plain Return or Enter (the keypad's too) and consumes the press; an
// auto-repeated press does nothing, so a held key clicks once. Any other key, or a Return to
// a widget that is no button, passes untouched.
//
// `installReturnPressesButtons` installs one filter on the application and does nothing when
// it is installed already; the filter lives as long as the application. Main thread only.

class QApplication;

namespace vorna {

void installReturnPressesButtons(QApplication& application);

}  // namespace vorna
