/*
 * Compares a catalogue option with a stored source definition, and converts options to JSON and
 * back. The option's kind selects which one of its optional identifiers takes part in the
 * comparison.
 */
#include "document/CaptureSourceOption.hpp"

#include "document/JsonValueCoders.hpp"

namespace vorna {

bool CaptureSourceOption::matches(const SourceDefinition& definition) const {
  // A definition without a kind matches no option, even if its identifiers agree. Past this line
  // both kinds are equal, so switching on the option's own kind is enough.
  if (!definition.kind || *definition.kind != kind) return false;
  switch (kind) {
    case SourceKind::displayCapture:
      return displayID == definition.displayID;
    case SourceKind::windowCapture:
      return windowID == definition.windowID;
    case SourceKind::cameraCapture:
      return deviceID == definition.deviceID;
  }
  // Reached only if the kind holds a value outside the three enumerators; each case above returns.
  return false;
}

namespace json {

Json Coder<CaptureSourceOption>::encode(const CaptureSourceOption& v) {
  ObjectWriter w;
  w.required("id", v.id)
      .required("kind", v.kind)
      .required("displayName", v.displayName)
      .required("detail", v.detail)
      .optional("deviceID", v.deviceID)
      .optional("windowID", v.windowID)
      .optional("displayID", v.displayID)
      .optional("processID", v.processID)
      .optional("bundleIdentifier", v.bundleIdentifier)
      .optional("applicationName", v.applicationName)
      .optional("windowFrame", v.windowFrame);
  return w.take();
}

CaptureSourceOption Coder<CaptureSourceOption>::decode(JsonValue j) {
  const ObjectReader r(j, "CaptureSourceOption");
  CaptureSourceOption v;
  v.id = r.required<std::string>("id");
  v.kind = r.required<SourceKind>("kind");
  v.displayName = r.required<std::string>("displayName");
  v.detail = r.required<std::string>("detail");
  // From here on the fields are optional, and nothing checks that the identifier belonging to the
  // kind is present, so an option can decode without the one that matching compares.
  v.deviceID = r.optional<std::string>("deviceID");
  v.windowID = r.optional<std::uint32_t>("windowID");
  v.displayID = r.optional<std::uint32_t>("displayID");
  v.processID = r.optional<std::int32_t>("processID");
  v.bundleIdentifier = r.optional<std::string>("bundleIdentifier");
  v.applicationName = r.optional<std::string>("applicationName");
  v.windowFrame = r.optional<Rect>("windowFrame");
  return v;
}

}  // namespace json
}  // namespace vorna
