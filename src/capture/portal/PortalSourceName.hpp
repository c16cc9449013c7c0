#pragma once

#include <functional>
#include <optional>
#include <string>

#include "capture/pipewire/PipeWireNodeName.hpp"
#include "capture/portal/PortalScreenCastSession.hpp"

namespace vorna::portal {

// What names an application by its id: the name the desktop shows for it, or a title of its
// window. None where there is none.
using ApplicationNaming = std::function<std::optional<std::string>(const std::string& applicationID)>;

// The name under which a shared source of `kind` is listed, from what the desktop tells of its
// node (`names`). A window is named as the desktop names it to the user: by the name of its
// application's desktop entry (`entryName` of the application KWin names the stream after)
// where one exists; else by its title: the node's description, else the title `kwinTitle` finds
// for that application; else by that application's id. A display: by the node's description.
// None: its kind names it. Calls `entryName` and `kwinTitle` only as far as needed.
std::optional<std::string> portalSourceName(PortalSourceKind kind, const pipewire::PipeWireNodeNames& names,
                                            const ApplicationNaming& entryName, const ApplicationNaming& kwinTitle);

}  // namespace vorna::portal
