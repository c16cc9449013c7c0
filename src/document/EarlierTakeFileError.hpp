#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace vorna {

// A new recording's file would replace a file that an asset record of the project still
// names: the media of an earlier take. Nothing was removed.
class EarlierTakeFileError : public std::exception {
 public:
  explicit EarlierTakeFileError(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }
  // "A file of an earlier take is in the way."
  std::string errorDescription() const;
  const char* what() const noexcept override;

 private:
  std::filesystem::path file_;
};

}  // namespace vorna
