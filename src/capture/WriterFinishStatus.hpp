#pragma once

namespace vorna {

// How an asset writer's file ended.
enum class WriterFinishStatus {
  complete,  // every accepted frame or sample is in the file, which is closed and readable
  noFile,    // nothing ever arrived, so no file was created
  failed,    // set-up, encoding, writing or closing failed: the file is missing or incomplete
};

}  // namespace vorna
