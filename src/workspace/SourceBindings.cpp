/*
 * Answers questions about the two slot bindings by looking at their kinds, and builds a new
 * binding from an offered source. Nothing is stored here, so the answers hold only for the
 * bindings and options passed in. A binding without a kind matches none of the kind tests.
 */
#include "workspace/SourceBindings.hpp"

#include <algorithm>

namespace vorna {

namespace {

bool isKind(const SourceDefinition& source, SourceKind kind) { return source.kind == kind; }

}  // namespace

bool hasScreenSource(const SourceDefinition& source1, const SourceDefinition& source2) {
  for (const SourceDefinition* source : {&source1, &source2}) {
    if (isKind(*source, SourceKind::displayCapture) || isKind(*source, SourceKind::windowCapture)) return true;
  }
  return false;
}

bool hasWindowSource(const SourceDefinition& source1, const SourceDefinition& source2) {
  return isKind(source1, SourceKind::windowCapture) || isKind(source2, SourceKind::windowCapture);
}

bool hasCameraSource(const SourceDefinition& source1, const SourceDefinition& source2) {
  return isKind(source1, SourceKind::cameraCapture) || isKind(source2, SourceKind::cameraCapture);
}

std::set<SourceID> cameraSourceIDs(const SourceDefinition& source1, const SourceDefinition& source2) {
  std::set<SourceID> cameras;
  if (isKind(source1, SourceKind::cameraCapture)) cameras.insert(SourceID::source1);
  if (isKind(source2, SourceKind::cameraCapture)) cameras.insert(SourceID::source2);
  return cameras;
}

std::optional<SourceID> firstWindowSourceID(const SourceDefinition& source1, const SourceDefinition& source2) {
  if (isKind(source1, SourceKind::windowCapture)) return SourceID::source1;
  if (isKind(source2, SourceKind::windowCapture)) return SourceID::source2;
  return std::nullopt;
}

// Starts from an empty binding instead of a copy of the current one, so no field of the former
// source lingers. Only the two switches carry over, because they belong to the slot: a muted slot
// stays muted when its source changes.
SourceDefinition bindingForOption(const CaptureSourceOption& option, SourceID slot, const SourceDefinition& current) {
  SourceDefinition binding;
  binding.id = slot;
  binding.kind = option.kind;
  binding.displayName = option.displayName;
  binding.deviceID = option.deviceID;
  binding.windowID = option.windowID;
  binding.displayID = option.displayID;
  binding.processID = option.processID;
  binding.bundleIdentifier = option.bundleIdentifier;
  binding.applicationName = option.applicationName;
  binding.windowFrame = option.windowFrame;
  binding.isMuted = current.isMuted;
  binding.isVisible = current.isVisible;
  return binding;
}

bool isSourceUnavailable(SourceID slot, const SourceDefinition& binding, const std::set<SourceID>& unavailable,
                         const std::vector<CaptureSourceOption>& options) {
  // The order matters: a slot marked unavailable is reported even when it is unbound or no options
  // are loaded. The two tests after it keep the search below from calling an unbound slot, or one
  // with an empty list, unavailable.
  if (unavailable.count(slot) > 0) return true;
  if (!binding.kind) return false;
  if (options.empty()) return false;
  return std::none_of(options.begin(), options.end(),
                      [&](const CaptureSourceOption& option) { return option.matches(binding); });
}

}  // namespace vorna
