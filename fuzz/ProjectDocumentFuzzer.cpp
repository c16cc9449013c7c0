// project.json: the document decoder and the save of what it decodes.

#include <cstddef>
#include <cstdint>

#include "DocumentFuzzing.hpp"
#include "document/ProjectMetadata.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorna::fuzz::checkDocument<vorna::ProjectMetadata>(vorna::fuzz::inputText(data, size));
  return 0;
}
