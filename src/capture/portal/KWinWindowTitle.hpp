#pragma once

#include <QDBusConnection>
#include <chrono>
#include <optional>
#include <string>

namespace vorna::portal {

// The title KWin shows for the window of application `applicationID` (its desktop file name,
// after which KWin names the window's screen cast stream). KWin's window search
// (org.kde.krunner1 at /WindowsRunner) lists the open windows that match the id, and KWin's
// window details (org.kde.KWin.getWindowInfo) tell each one's application and title.
//
// None where KWin is not on `bus` or does not answer within `timeout` a call, lists no window of
// the application with a title that is not blank, or lists several of it with different titles
// (which one is shared is not known then). Blocks: called off the main thread; any thread.
std::optional<std::string> kwinWindowTitle(const QDBusConnection& bus, const std::string& applicationID,
                                           std::chrono::milliseconds timeout);

}  // namespace vorna::portal
