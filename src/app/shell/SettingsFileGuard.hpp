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
// the application and organisation names set on the QCoreApplication). When one may not be
// read, the settings of this user are kept in a folder beside them instead
// ("<configuration folder>/Vorna/settings-aside", where the same check is made, else a folder
// of this run only in the temporary folder), for every QSettings made after this call; the
// file that may not be read is left as it is, and a line on the standard error says where the
// settings went. Returns that folder, or none when the settings stay where they are. Call it
// before the first QSettings is made.
std::optional<QString> keepSettingsReadable();

}  // namespace vorna
