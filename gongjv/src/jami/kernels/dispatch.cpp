// Picks the kernels once, by what the CPU reports, so that one binary runs on any x86-64; the
// environment variable GONGJV_KERNELS may pick another set this CPU runs, for the whole program.
#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "jami/kernels/kernels.h"
#include "messages.h"
#include "translation.h"

namespace gongjv::detail {
namespace {

// Slowest first.
std::vector<const cipher_kernels*> detect() {
  std::vector<const cipher_kernels*> found{&scalar_kernels};
#ifdef GONGJV_X86_64_KERNELS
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

// The set GONGJV_KERNELS names, or the fastest. A name this CPU cannot honour (a set it lacks,
// a typing error) must not stop a program that only wanted it faster or measured: it gets the
// fastest set and one line on standard error, so that no figure is taken for the wrong set.
const cipher_kernels* first_choice() {
  const auto& kernels = runnable();
  const char* asked = std::getenv("GONGJV_KERNELS");
  if (asked == nullptr || *asked == '\0') return kernels.back();
  std::string names;
  for (const auto* candidate : kernels) {
    if (std::string_view(candidate->name) == asked) return candidate;
    names += names.empty() ? "" : ", ";
    names += candidate->name;
  }
  emit_message(fill(tr("gongjv: GONGJV_KERNELS=%1$s is no kernel set this CPU runs (%2$s); using "
                       "%3$s\n"),
                    {asked, names, kernels.back()->name}));
  return kernels.back();
}

std::atomic<const cipher_kernels*>& chosen() {
  static std::atomic<const cipher_kernels*> kernels{first_choice()};
  return kernels;
}

}  // namespace

const cipher_kernels& active_kernels() {
  return *chosen().load(std::memory_order_acquire);
}

std::span<const cipher_kernels* const> runnable_kernels() {
  return runnable();
}

void use_kernels(const cipher_kernels& kernels) {
  chosen().store(&kernels, std::memory_order_release);
}

}  // namespace gongjv::detail
