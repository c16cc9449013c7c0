#pragma once

#include <string>

namespace vorna::test {

// Paths of this checkout and its build. They live in one small file of their own, so that the
// test files stay the same in every checkout and the compiler cache serves a fresh clone.

// The program, built beside the tests.
std::string vornaExecutable();
// The checkout's src folder.
std::string sourceFolder();
// The export benchmark tool; empty where the benchmarks are not built.
std::string exportBenchTool();

}  // namespace vorna::test
