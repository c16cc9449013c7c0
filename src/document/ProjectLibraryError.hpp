#pragma once

#include <exception>

namespace vorna {

// The library's own failures; file-system and JSON failures reach callers unwrapped.
class ProjectLibraryError : public std::exception {
 public:
  enum class Code {
    // No root folder was given and the environment names no user data folder.
    applicationSupportUnavailable,
    // A project id handed to the store is not one plain path component (empty, holding "/"
    // or a NUL character, "." or ".."); nothing was touched.
    invalidProjectID,
  };

  explicit ProjectLibraryError(Code code) : code_(code) {}
  Code code() const { return code_; }
  // A generic text naming the case; the error has no user-facing message of its own.
  const char* what() const noexcept override;

  friend bool operator==(const ProjectLibraryError& a, const ProjectLibraryError& b) { return a.code_ == b.code_; }

 private:
  Code code_;
};

}  // namespace vorna
