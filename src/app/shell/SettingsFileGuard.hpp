#pragma once

// The settings (QSettings in its native form: an INI file under the user's configuration
// folder) are read by Qt in full from whatever stands at their path, on the main thread, as the
// first QSettings is made: a FIFO there holds the start for good, a device never ends, and a
// file of 150 MB takes the start twenty seconds. Before anything makes a QSettings, the start
// looks at what stands there without reading it.

#include <QString>
#include <cstdint>
#include <optional>

namespace vorna {

// The largest settings file read. The app keeps a window's place, the update check's state and
// a few restore tokens there: a few kilobytes. A larger file is no settings of ours.
inline constexpr std::int64_t kMaximumSettingsFileBytes = std::int64_t{1} << 20;

// Whether the settings file at `path` may be read: nothing there, or (links followed) a regular
// file of at most `kMaximumSettingsFileBytes`. Opens nothing.
bool isReadableSettingsFile(const QString& path);

// Checks the user's settings files of this application (its own and its organisation's, by
// the application and organisation names set on the QCoreApplication) and the folder that
// holds them. When one may not be read, or the folder is no folder, the settings of this user
// are kept elsewhere, for every QSettings made after this call, in the first of these where
// the same check passes: "<configuration folder>/Vorna/settings-aside", the folder
// "<configuration folder>/Vorna-settings-aside" beside it, "vorna-settings-aside" in the user's
// runtime folder, and only when none can be made a folder of this run in the temporary folder.
// Every start thus finds what an earlier one kept. What stands in the way is left as it is, and
// a line on the standard error names it and says where the settings went. Returns that
// folder, or none when the settings stay where they are. Call it before the first QSettings is
// made.
std::optional<QString> keepSettingsReadable();

}  // namespace vorna
