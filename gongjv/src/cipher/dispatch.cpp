// Picks the kernels once, by what the CPU reports, so that one binary runs on any x86-64.
#include <vector>

#include "cipher/kernels.h"

namespace gongjv::detail {
namespace {

// Slowest first.
std::vector<const cipher_kernels*> detect() {
  std::vector<const cipher_kernels*> found{&scalar_kernels};
#if defined(__x86_64__)
  // The first caller may be a static constructor that runs before the CPU is identified.
  __builtin_cpu_init();
  for (const auto* kernels : {&avx2_aes_kernels, &avx2_gfni_kernels, &avx512_kernels}) {
    if (kernels->runs_here()) found.push_back(kernels);
  }
#endif
  return found;
}

const std::vector<const cipher_kernels*>& runnable() {
  static const std::vector<const cipher_kernels*> kernels = detect();
  return kernels;
}

const cipher_kernels*& chosen() {
  static const cipher_kernels* kernels = runnable().back();
  return kernels;
}

}  // namespace

const cipher_kernels& active_kernels() {
  return *chosen();
}

std::span<const cipher_kernels* const> runnable_kernels() {
  return runnable();
}

void use_kernels(const cipher_kernels& kernels) {
  chosen() = &kernels;
}

}  // namespace gongjv::detail
