/*
 * Gives each error code its own string literal, so what() allocates nothing and the returned text
 * stays valid after the error object is gone.
 */
#include "document/ProjectLibraryError.hpp"

namespace vorna {

const char* ProjectLibraryError::what() const noexcept {
  switch (code_) {
    case Code::applicationSupportUnavailable:
      return "The operation couldn't be completed. (ProjectLibraryError error 0.)";
    case Code::invalidProjectID:
      return "The operation couldn't be completed. (ProjectLibraryError error 1.)";
  }
  return "The operation couldn't be completed. (ProjectLibraryError)";
}

}  // namespace vorna
