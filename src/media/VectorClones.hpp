#pragma once

// Marks a hot loop to be built twice, for AVX2 and for any x86-64, the one to run picked when
// the program is loaded. Elsewhere it marks nothing.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VORNA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define VORNA_HAS_VECTOR_CLONES 1
#else
#define VORNA_VECTOR_CLONES
#define VORNA_HAS_VECTOR_CLONES 0
#endif

namespace vorna {

// Whether the processor runs AVX2, asked once.
inline bool processorHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace vorna
