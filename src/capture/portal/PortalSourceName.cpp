/*
 * Settles a source's listed name by trying the candidates in a fixed order and returning the first
 * one present.
 */
#include "capture/portal/PortalSourceName.hpp"

namespace vorna::portal {

std::optional<std::string> portalSourceName(PortalSourceKind kind, const pipewire::PipeWireNodeNames& names,
                                            const ApplicationNaming& entryName, const ApplicationNaming& kwinTitle) {
  if (kind != PortalSourceKind::window) return names.description;
  if (names.castSubject) {
    if (std::optional<std::string> application = entryName(*names.castSubject)) return application;
  }
  if (names.description) return names.description;
  if (!names.castSubject) return std::nullopt;
  if (std::optional<std::string> title = kwinTitle(*names.castSubject)) return title;
  // Last resort: a subject `foo` without entry, description or title is listed as `foo`.
  return names.castSubject;
}

}  // namespace vorna::portal
