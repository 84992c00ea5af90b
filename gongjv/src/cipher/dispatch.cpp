// Picks the kernels once, by what the CPU reports, so that one binary runs on any x86-64.
#include <vector>

#include "cipher/kernels.h"

namespace gongjv::detail {
namespace {

std::vector<const cipher_kernels*> detect() {
  return {&scalar_kernels};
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
