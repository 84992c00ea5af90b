// Arbitrary bytes, as an envelope and as a hex text, through every kernel set this CPU runs.
// Nothing may escape or crash, every path must agree with the plain composition of the rounds,
// and whatever is accepted must be exactly what encrypting its plain text gives back.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <gongjv>
#include <optional>
#include <string>

#include "jami/cipher/reference.h"
#include "jami/kernels/kernels.h"

namespace {

using gongjv::jami;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

struct answers {
  std::string opened, decoded, decrypted;
  bool decryptable;
  bool operator==(const answers&) const = default;
};

answers ask(const std::string& input) {
  try {
    return {jami::decryptFiveTimes(input), jami::fromHex(input), jami::decryptFromHex(input),
            jami::canDecryptHex(input)};
  } catch (...) {
    check(false, "an exception escaped");
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::optional<answers> first;
  for (const auto* kernels : gongjv::detail::runnable_kernels()) {
    gongjv::detail::use_kernels(*kernels);
    const answers got = ask(input);
    if (!first) first = got;
    check(got == *first, "kernel sets disagree");
  }
  const answers& got = *first;
  check(got.opened == gongjv::testing::reference_open(input), "envelope differs from the rounds");
  if (!got.opened.empty())
    check(jami::encryptFiveTimes(got.opened) == input, "not a fresh envelope");
  if (!got.decoded.empty()) check(jami::toHex(got.decoded) == upper(input), "hex not canonical");
  check(got.decryptable == !got.decrypted.empty(), "canDecryptHex and decryptFromHex disagree");
  if (got.decryptable) {
    check(jami::encryptToHex(got.decrypted) == upper(input), "accepted text is not an envelope");
  }
  return 0;
}
