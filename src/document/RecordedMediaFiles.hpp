#pragma once

#include "document/FileSystem.hpp"
#include "document/ProjectPackagePaths.hpp"

namespace vorna {

// Whether the package's "Assets" folder holds anything besides the watermark folder. The
// recorders write their files there, and a file can outlive the records that named it (a
// take whose records the restore dropped after a crash) or sit beside records that do not
// read: a package for which this holds is never deleted for want of content. A folder that
// cannot be listed counts as holding media.
bool packageHoldsRecordedMedia(const FileSystem& fileSystem, const ProjectPackagePaths& paths);

}  // namespace vorna
