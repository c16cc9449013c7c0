/*
 * Creates the export folder and reports failures as one kind of error.
 */
#include "export/ExportFolder.hpp"

#include <system_error>

#include "export/ExportRendererError.hpp"

namespace vorna {

void createExportFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // is_directory can set the error itself; the last test then keeps that reason.
  if (!error && !std::filesystem::is_directory(folder, error) && !error)
    error = std::make_error_code(std::errc::not_a_directory);
  if (error) throw ExportRendererError(ExportRendererError::couldNotCreateFolder, error.message());
}

}  // namespace vorna
