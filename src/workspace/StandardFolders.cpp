#include "workspace/StandardFolders.hpp"

#include <QFile>
#include <QStandardPaths>

namespace vorna {

std::optional<std::filesystem::path> QtStandardFolders::moviesFolder() const {
  const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::MoviesLocation);
  if (locations.isEmpty() || locations.front().isEmpty()) return std::nullopt;
  // The file system's own encoding of the name, as Qt opens files.
  return std::filesystem::path(QFile::encodeName(locations.front()).toStdString());
}

}  // namespace vorna
