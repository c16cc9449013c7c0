// A library as a system library that a process loads while it runs, and closes: it keeps one
// block in its own data for as long as it is loaded (and frees nothing as it goes), and loses
// another.
#include <cstdlib>
#include <cstring>

namespace {
void* held = nullptr;
}

extern "C" __attribute__((visibility("default"))) void vorna_test_hold_a_block() {
  held = std::realloc(held, 128);
  if (held != nullptr) std::memset(held, 0, 128);
}

extern "C" __attribute__((visibility("default"))) void vorna_test_lose_a_block() {
  void* lost = std::malloc(128);
  if (lost != nullptr) std::memset(lost, 0, 128);
}
