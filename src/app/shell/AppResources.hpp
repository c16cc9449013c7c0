#pragma once

// The application's own resources (":/vorna/..."): the tray mark and the application icon.
// They live in a static library, so they are registered explicitly before first use.

namespace vorna {

// Registers the resources once; safe to call any number of times. Main thread.
void ensureAppResources();

}  // namespace vorna
