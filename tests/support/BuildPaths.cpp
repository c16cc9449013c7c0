/*
 * Turns path macros defined by the build into strings that callers get without seeing the macros.
 */
#include "support/BuildPaths.hpp"

namespace vorna::test {

std::string vornaExecutable() { return VORNA_EXECUTABLE; }

std::string sourceFolder() { return VORNA_SOURCE_DIR; }

std::string exportBenchTool() {
#ifdef VORNA_EXPORT_BENCH_TOOL
  return VORNA_EXPORT_BENCH_TOOL;
#else
  return {};
#endif
}

}  // namespace vorna::test
