/*
 * Flattens a binding into one string so that two bindings can be compared as text; one with only
 * display 5 set ends in ":5:no-window:no-device".
 */
#include "capture/SourcePreviewer.hpp"

#include <charconv>

#include "document/JsonEnum.hpp"

namespace vorna {

namespace {
std::string decimal(std::uint32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating null, so the end pointer sets the length; a 32-bit value needs
  // ten digits at most.
  return std::string(buffer, result.ptr);
}
}  // namespace

std::string makeSourceSignature(const SourceDefinition& source) {
  std::string signature = source.kind ? std::string(rawValue(*source.kind)) : "none";
  signature += ':';
  signature += source.displayID ? decimal(*source.displayID) : "no-display";
  signature += ':';
  signature += source.windowID ? decimal(*source.windowID) : "no-window";
  signature += ':';
  signature += source.deviceID ? *source.deviceID : "no-device";
  return signature;
}

}  // namespace vorna
