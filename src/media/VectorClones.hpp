#pragma once

// Marks a hot loop to be built twice, for AVX2 and for any x86-64, the one to run picked when
// the program is loaded. Elsewhere it marks nothing.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VORNA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VORNA_VECTOR_CLONES
#endif
