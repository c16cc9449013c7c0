/*
 * Both texts come from one constant, so what() allocates nothing and its pointer stays valid after
 * the error is gone.
 */
#include "document/EarlierTakeFileError.hpp"

namespace vorna {

namespace {
constexpr const char* kDescription = "A file of an earlier take is in the way.";
}

std::string EarlierTakeFileError::errorDescription() const { return kDescription; }

const char* EarlierTakeFileError::what() const noexcept { return kDescription; }

}  // namespace vorna
