/*
 * Registers the compiled-in resources on the first call of `ensureAppResources`; later calls do
 * nothing.
 */
#include "app/shell/AppResources.hpp"

#include <QtGlobal>

// Kept outside the namespace, because Q_INIT_RESOURCE cannot be used inside one.
static void registerAppResources() { Q_INIT_RESOURCE(app); }

namespace vorna {

void ensureAppResources() {
  static const bool registered = (registerAppResources(), true);
  static_cast<void>(registered);
}

}  // namespace vorna
