/*
 * Builds the binding of an empty slot and converts bindings to and from JSON. The slot, its
 * display name and the two flags are required, while everything that identifies a captured source
 * is optional. An unbound slot can therefore be saved and read back like a bound one.
 */
#include "document/SourceDefinition.hpp"

#include "document/JsonValueCoders.hpp"

namespace vorna {

// Sets just the slot and the name; the rest comes from the member defaults, and the empty `kind`
// is what marks the slot unbound.
SourceDefinition SourceDefinition::placeholder(SourceID slot) {
  SourceDefinition definition;
  definition.id = slot;
  definition.displayName = kSelectSourceName;
  return definition;
}

namespace json {

Json Coder<SourceDefinition>::encode(const SourceDefinition& v) {
  ObjectWriter w;
  w.required("id", v.id)
      .optional("kind", v.kind)
      .required("displayName", v.displayName)
      .optional("deviceID", v.deviceID)
      .optional("windowID", v.windowID)
      .optional("displayID", v.displayID)
      .optional("processID", v.processID)
      .optional("bundleIdentifier", v.bundleIdentifier)
      .optional("applicationName", v.applicationName)
      .optional("windowFrame", v.windowFrame)
      .optional("rawFilePath", v.rawFilePath)
      .required("isMuted", v.isMuted)
      .required("isVisible", v.isVisible);
  return w.take();
}

// Fields are not checked against each other, so a definition with a `kind` but no matching
// identifier still decodes.
SourceDefinition Coder<SourceDefinition>::decode(JsonValue j) {
  const ObjectReader r(j, "SourceDefinition");
  SourceDefinition v;
  v.id = r.required<SourceID>("id");
  v.kind = r.optional<SourceKind>("kind");
  v.displayName = r.required<std::string>("displayName");
  v.deviceID = r.optional<std::string>("deviceID");
  v.windowID = r.optional<std::uint32_t>("windowID");
  v.displayID = r.optional<std::uint32_t>("displayID");
  v.processID = r.optional<std::int32_t>("processID");
  v.bundleIdentifier = r.optional<std::string>("bundleIdentifier");
  v.applicationName = r.optional<std::string>("applicationName");
  v.windowFrame = r.optional<Rect>("windowFrame");
  v.rawFilePath = r.optional<std::string>("rawFilePath");
  // The defaults in the struct do not stand in for a missing flag.
  v.isMuted = r.required<bool>("isMuted");
  v.isVisible = r.required<bool>("isVisible");
  return v;
}

}  // namespace json
}  // namespace vorna
