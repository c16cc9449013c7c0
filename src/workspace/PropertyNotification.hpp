#pragma once

// How the workspace model stores an observable property and tells its observers.
//
// - `storeIfChanged`: a setter. Compares the stored value with the new one by the type's
//   `operator==`; when they are equal nothing is stored and nobody is told, otherwise the new
//   value is stored and `notify` runs once, after the store.
// - `storeFiniteIfChanged`: the same for seconds, progress and other doubles, except that a
//   value that is not finite (NaN, an infinity) is ignored and the stored value stays: the
//   documents refuse such numbers, and one of them would make every later save fail.
// - `mutateInPlace`: an operation that changes part of a property (one field of the
//   composition, an action appended to the timeline, one entry of a map or set). It makes no
//   comparison and always notifies, once, after `mutate` has run.
//
// `notify` is any callable, usually one that emits the property's change signal.

#include <cmath>
#include <optional>
#include <utility>

namespace vorna {

template <class T, class Notify>
bool storeIfChanged(T& stored, T value, Notify&& notify) {
  if (stored == value) return false;
  stored = std::move(value);
  std::forward<Notify>(notify)();
  return true;
}

template <class Notify>
bool storeFiniteIfChanged(double& stored, double value, Notify&& notify) {
  if (!std::isfinite(value)) return false;
  return storeIfChanged(stored, value, std::forward<Notify>(notify));
}

template <class Notify>
bool storeFiniteIfChanged(std::optional<double>& stored, std::optional<double> value, Notify&& notify) {
  if (value && !std::isfinite(*value)) return false;
  return storeIfChanged(stored, value, std::forward<Notify>(notify));
}

template <class T, class Mutate, class Notify>
void mutateInPlace(T& stored, Mutate&& mutate, Notify&& notify) {
  std::forward<Mutate>(mutate)(stored);
  std::forward<Notify>(notify)();
}

}  // namespace vorna
