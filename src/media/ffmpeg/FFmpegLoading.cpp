#include "media/ffmpeg/FFmpegLoading.hpp"

#include <atomic>

#if VORNA_FFMPEG_ON_FIRST_USE

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

// Each function's entry jumps through its slot. A slot first holds the address of its
// function's binder, which hands the slot to the common binder below; that loads the
// libraries, fills every slot and jumps on through the slot it was handed. From then on an
// entry jumps straight into FFmpeg. The entries and slots are hidden: only this program's
// own calls reach them, never FFmpeg's calls among its own libraries.
// clang-format off
#define VORNA_FFMPEG_FUNCTION(name)                          \
  asm(".pushsection .data.rel,\"aw\"\n"                      \
      ".balign 8\n"                                          \
      ".globl vorna_ffmpeg_slot_" #name "\n"                 \
      ".hidden vorna_ffmpeg_slot_" #name "\n"                \
      "vorna_ffmpeg_slot_" #name ":\n"                       \
      "  .quad vorna_ffmpeg_binder_" #name "\n"              \
      ".popsection\n"                                        \
      ".pushsection .text\n"                                 \
      ".globl " #name "\n"                                   \
      ".hidden " #name "\n"                                  \
      ".type " #name ", @function\n"                         \
      #name ":\n"                                            \
      "  endbr64\n"                                          \
      "  jmp *vorna_ffmpeg_slot_" #name "(%rip)\n"           \
      "vorna_ffmpeg_binder_" #name ":\n"                     \
      "  endbr64\n"                                          \
      "  leaq vorna_ffmpeg_slot_" #name "(%rip), %r11\n"     \
      "  jmp vorna_ffmpeg_bind\n"                            \
      ".size " #name ", .-" #name "\n"                       \
      ".popsection\n");
// clang-format on
#include "media/ffmpeg/FFmpegFunctions.inc"
#undef VORNA_FFMPEG_FUNCTION

// The common binder: keeps every register that can carry an argument (and %al, the count of
// vector registers a variadic call uses), loads and binds, then jumps on through the slot in
// %r11 as if the entry had been bound from the start.
asm(".pushsection .text\n"
    ".type vorna_ffmpeg_bind, @function\n"
    "vorna_ffmpeg_bind:\n"
    "  endbr64\n"
    "  pushq %rbp\n"
    "  movq %rsp, %rbp\n"
    "  subq $192, %rsp\n"
    "  andq $-16, %rsp\n"
    "  movq %rdi, 0(%rsp)\n"
    "  movq %rsi, 8(%rsp)\n"
    "  movq %rdx, 16(%rsp)\n"
    "  movq %rcx, 24(%rsp)\n"
    "  movq %r8, 32(%rsp)\n"
    "  movq %r9, 40(%rsp)\n"
    "  movq %rax, 48(%rsp)\n"
    "  movq %r11, 56(%rsp)\n"
    "  movdqa %xmm0, 64(%rsp)\n"
    "  movdqa %xmm1, 80(%rsp)\n"
    "  movdqa %xmm2, 96(%rsp)\n"
    "  movdqa %xmm3, 112(%rsp)\n"
    "  movdqa %xmm4, 128(%rsp)\n"
    "  movdqa %xmm5, 144(%rsp)\n"
    "  movdqa %xmm6, 160(%rsp)\n"
    "  movdqa %xmm7, 176(%rsp)\n"
    "  call vorna_ffmpeg_load\n"
    "  movq 0(%rsp), %rdi\n"
    "  movq 8(%rsp), %rsi\n"
    "  movq 16(%rsp), %rdx\n"
    "  movq 24(%rsp), %rcx\n"
    "  movq 32(%rsp), %r8\n"
    "  movq 40(%rsp), %r9\n"
    "  movq 48(%rsp), %rax\n"
    "  movq 56(%rsp), %r11\n"
    "  movdqa 64(%rsp), %xmm0\n"
    "  movdqa 80(%rsp), %xmm1\n"
    "  movdqa 96(%rsp), %xmm2\n"
    "  movdqa 112(%rsp), %xmm3\n"
    "  movdqa 128(%rsp), %xmm4\n"
    "  movdqa 144(%rsp), %xmm5\n"
    "  movdqa 160(%rsp), %xmm6\n"
    "  movdqa 176(%rsp), %xmm7\n"
    "  movq %rbp, %rsp\n"
    "  popq %rbp\n"
    "  jmp *(%r11)\n"
    ".size vorna_ffmpeg_bind, .-vorna_ffmpeg_bind\n"
    ".popsection\n");

#define VORNA_FFMPEG_FUNCTION(name) extern "C" __attribute__((visibility("hidden"))) void* vorna_ffmpeg_slot_##name;
#include "media/ffmpeg/FFmpegFunctions.inc"
#undef VORNA_FFMPEG_FUNCTION

namespace vorna::ff {

namespace {

struct Entry {
  const char* name;
  void** slot;
};

#define VORNA_FFMPEG_FUNCTION(name) Entry{#name, &vorna_ffmpeg_slot_##name},
constexpr Entry kEntries[] = {
#include "media/ffmpeg/FFmpegFunctions.inc"
};
#undef VORNA_FFMPEG_FUNCTION

std::atomic<bool> loaded{false};

[[noreturn]] void cannotLoad(const std::string& what) {
  std::fprintf(stderr, "Vorna cannot run without FFmpeg: %s\n", what.c_str());
  std::_Exit(127);
}

void loadAndBind() {
  // Each library before those that use it. The names are whole texts of the program, where
  // the package's check of its dependencies finds them.
  constexpr std::array<const char*, 5> names{
      "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
      "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
      "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
      "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
      "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
  };
  std::array<void*, 5> libraries{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Loaded for good: the entries point into them until the program ends.
    libraries[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
    if (libraries[i] == nullptr) {
      const char* error = dlerror();
      cannotLoad(error ? error : std::string("cannot load ") + names[i]);
    }
  }
  for (const Entry& entry : kEntries) {
    void* address = nullptr;
    for (void* library : libraries)
      if ((address = dlsym(library, entry.name)) != nullptr) break;
    if (address == nullptr) cannotLoad(std::string("no function ") + entry.name + " in FFmpeg's libraries");
    __atomic_store_n(entry.slot, address, __ATOMIC_RELEASE);
  }
  loaded.store(true, std::memory_order_release);
}

}  // namespace

void loadLibraries() {
  static std::once_flag once;
  std::call_once(once, loadAndBind);
}

bool librariesLoaded() { return loaded.load(std::memory_order_acquire); }

}  // namespace vorna::ff

extern "C" __attribute__((visibility("hidden"), used)) void vorna_ffmpeg_load() noexcept { vorna::ff::loadLibraries(); }

#else

namespace vorna::ff {

void loadLibraries() {}
bool librariesLoaded() { return true; }

}  // namespace vorna::ff

#endif
