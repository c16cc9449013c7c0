#pragma once

#include <functional>
#include <optional>
#include <string>

#include "document/SourceDefinition.hpp"

namespace vorna {

// The preview signature of a binding: kind, display identifier, window identifier and camera
// device, joined by ":" ("none", "no-display", "no-window", "no-device" when absent). An
// unchanged signature keeps a slot's running previewer; names, frames and the other fields
// of the binding do not enter it.
std::string makeSourceSignature(const SourceDefinition& source);

// The live picture of one slot: a screen stream or a camera session's preview client.
//
// Calling order, all on the main thread: creation, `start`, then `stop`; a previewer is never
// started again after it stopped. Completions run on the main thread, never inside the call
// that was given them. Destroying a previewer that was not stopped releases everything it
// holds, as `stop` would.
class SourcePreviewer {
 public:
  // Nothing on success, or the text of the failure (possibly empty). A previewer whose start
  // failed holds nothing any more and is dropped without `stop`.
  using StartCompletion = std::function<void(std::optional<std::string> failure)>;

  virtual ~SourcePreviewer() = default;

  // The signature of the binding the previewer was made for.
  virtual const std::string& signature() const = 0;
  virtual void start(StartCompletion completion) = 0;
  // Never fails. Stopping a stopped previewer completes at once.
  virtual void stop(std::function<void()> completion) = 0;
};

}  // namespace vorna
