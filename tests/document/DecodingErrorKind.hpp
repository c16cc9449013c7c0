#pragma once

#include <gtest/gtest.h>

#include "document/Json.hpp"

namespace vorna::test {

// Runs `read` and reports the kind of the decoding error it throws; fails the test when
// it throws nothing.
template <class F>
json::DecodingError::Kind decodingErrorKind(F read) {
  try {
    read();
  } catch (const json::DecodingError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "decoding succeeded";
  return json::DecodingError::Kind::dataCorrupted;
}

}  // namespace vorna::test
