#pragma once

#include <exception>
#include <string>

namespace vorna {

inline constexpr const char* kUnknownErrorText = "Unknown error";

// The text that a status of the workspace shows for a caught failure:
// - our own errors (capture recording, permission and preview errors, export errors): their
//   fixed description;
// - a std::system_error (file system and device failures): the message of its error code
//   alone, without the library's prefix and without the paths involved;
// - any other std::exception: its what();
// - "Unknown error" when that text is empty, for anything that is not a std::exception, and
//   for a null pointer.
std::string workspaceErrorText(std::exception_ptr failure);

}  // namespace vorna
