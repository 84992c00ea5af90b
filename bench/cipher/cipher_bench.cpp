// The envelope and the hex form on 4 KiB, 1 MiB and 64 MiB, on every kernel set this CPU runs,
// beside memcpy (the bandwidth limit), the plain composition of the layers, OpenSSL's
// AES-128-CTR and libsodium's hex. After the runs it prints each figure as a ratio to its peers.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <gongjv>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "jami/envelope.h"
#include "jami/kernels/kernels.h"
#include "support/rate_reporter.h"

namespace {

using gongjv::jami;

// The label ends each benchmark's name after a slash, which is how print_ratios finds the figures
// of one size.
struct size_case {
  const char* label;
  std::size_t bytes;
};
const size_case sizes[] = {{"4KiB", 4 << 10}, {"1MiB", 1 << 20}, {"64MiB", 64 << 20}};

// Seeded with the size, so every run and every benchmark of one size works on the same bytes. Each
// step of the generator yields one byte, its lowest.
std::string random_bytes(std::size_t size) {
  std::mt19937_64 generator(size);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

// Gives the bytes of all iterations together; the library divides them by the time to get the
// rate.
void count_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// --- peers ------------------------------------------------------------------------------------

void memcpy_bench(benchmark::State& state, std::size_t size) {
  const std::string in = random_bytes(size);
  std::string out(size, '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), size);
    // Together these two make the compiler take the copy as read, so it cannot drop it as unused
    // work.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_bytes(state, size);
}

void aes_ctr_bench(benchmark::State& state, std::size_t size) {
  const std::string in = random_bytes(size);
  std::string out(size + 16, '\0');
  const unsigned char key[16] = {1, 2, 3}, iv[16] = {4, 5, 6};
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    // The context is made once, but key and counter are set in every iteration, so each one
    // encrypts from the same start and its setup is part of the time.
    EVP_EncryptInit_ex(context, EVP_aes_128_ctr(), nullptr, key, iv);
    int written = 0;
    // OpenSSL takes the length as an int; the largest case, 67108864 bytes, fits.
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(size));
    benchmark::DoNotOptimize(written);
  }
  EVP_CIPHER_CTX_free(context);
  count_bytes(state, size);
}

// Runs five single rounds, each returning a new string, and then puts the byte 5 in front. The
// copy of the plain text and the shift made by the insert are inside the timed loop.
void layers_bench(benchmark::State& state, std::size_t size) {
  const std::string plain = random_bytes(size);
  for (auto _ : state) {
    std::string text = plain;
    for (int round = 0; round < 5; ++round) text = jami::encryptOnce(text);
    text.insert(text.begin(), '\x05');
    benchmark::DoNotOptimize(text.data());
  }
  count_bytes(state, size);
}

void sodium_bin2hex_bench(benchmark::State& state, std::size_t size) {
  const std::string bytes = random_bytes(size);
  for (auto _ : state) {
    // Two digits per byte and the closing zero that libsodium writes: 4096 bytes need 8193. The
    // string is made inside the loop, so its allocation is timed, as it is for the string toHex
    // returns.
    std::string text(2 * size + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   size);
    benchmark::DoNotOptimize(text.data());
  }
  count_bytes(state, size);
}

void sodium_hex2bin_bench(benchmark::State& state, std::size_t size) {
  // The digits are prepared outside the loop. The rate counts the decoded bytes, not the digits,
  // so it compares directly with from_hex_bench.
  const std::string text = jami::toHex(random_bytes(size));
  for (auto _ : state) {
    std::string bytes(size, '\0');
    std::size_t decoded = 0;
    sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), size, text.data(), text.size(),
                   nullptr, &decoded, nullptr);
    benchmark::DoNotOptimize(bytes.data());
  }
  count_bytes(state, size);
}

// --- jami, on one kernel set ---------------------------------------------------------------------

// The text reaches the envelope functions as a const std::string&, or as a std::string_view of
// the same bytes, whose overload must cost no more.
enum class argument { string, view };

// The kernel set is chosen before the loop, and each benchmark chooses its own because the
// previous one may have left another in use. The view covers the same bytes as the string, so the
// two forms differ only in the overload called.
void encrypt_bench(benchmark::State& state, const gongjv::detail::cipher_kernels* kernels,
                   std::size_t size, argument given) {
  gongjv::detail::use_kernels(*kernels);
  const std::string plain = random_bytes(size);
  const std::string_view view = plain;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        (given == argument::view ? jami::encryptFiveTimes(view) : jami::encryptFiveTimes(plain))
            .data());
  }
  count_bytes(state, size);
}

// The envelope is sealed once before the timing starts, so the loop measures opening alone. The
// rate counts the plain bytes, which keeps it comparable with encrypt_bench.
void decrypt_bench(benchmark::State& state, const gongjv::detail::cipher_kernels* kernels,
                   std::size_t size, argument given) {
  gongjv::detail::use_kernels(*kernels);
  const std::string envelope = jami::encryptFiveTimes(random_bytes(size));
  const std::string_view view = envelope;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        (given == argument::view ? jami::decryptFiveTimes(view) : jami::decryptFiveTimes(envelope))
            .data());
  }
  count_bytes(state, size);
}

// The envelope over one reused buffer, as the file functions run it: no allocation and no
// page faults, so what remains is the rounds and the memory traffic.
void in_place_bench(benchmark::State& state, const gongjv::detail::cipher_kernels* kernels,
                    std::size_t size) {
  gongjv::detail::use_kernels(*kernels);
  // One byte in front of the text and five behind it leave room for the envelope: 4096 plain bytes
  // take a buffer of 4102.
  std::string buffer = '\0' + random_bytes(size) + std::string(5, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
  for (auto _ : state) {
    // Sealing is given the plain size and opening the size of the whole buffer. Each iteration
    // seals what the one before it opened, so the two calls have to stay paired and in this order.
    gongjv::detail::seal_in_place(bytes, size);
    benchmark::DoNotOptimize(gongjv::detail::open_in_place(bytes, buffer.size()));
  }
  // Each iteration goes over the text twice, once to seal and once to open, hence the factor 2.
  count_bytes(state, 2 * size);
}

void to_hex_bench(benchmark::State& state, const gongjv::detail::cipher_kernels* kernels,
                  std::size_t size) {
  gongjv::detail::use_kernels(*kernels);
  const std::string bytes = random_bytes(size);
  // The returned string lives until the end of the full expression, so the pointer is still valid
  // when DoNotOptimize takes it.
  for (auto _ : state) benchmark::DoNotOptimize(jami::toHex(bytes).data());
  count_bytes(state, size);
}

// Counts decoded bytes, half the number of digits read, as sodium_hex2bin_bench does.
void from_hex_bench(benchmark::State& state, const gongjv::detail::cipher_kernels* kernels,
                    std::size_t size) {
  gongjv::detail::use_kernels(*kernels);
  const std::string text = jami::toHex(random_bytes(size));
  for (auto _ : state) benchmark::DoNotOptimize(jami::fromHex(text).data());
  count_bytes(state, size);
}

// --- the ratio table
// ------------------------------------------------------------------------------

// One line per figure: its GB/s and its ratio to each named peer of the same size.
void print_ratios(const std::map<std::string, double>& rates) {
  // A name without a figure gives 0, as when a filter on the command line left that benchmark out.
  const auto rate = [&](const std::string& name) {
    const auto found = rates.find(name);
    return found == rates.end() ? 0.0 : found->second;
  };
  const auto line = [&](const std::string& name, const std::vector<std::string>& peers) {
    const double own = rate(name);
    // A benchmark that did not run gets no line, and below a peer that did not run gets no column,
    // which also avoids dividing by zero.
    if (own == 0) return;
    // Cutting at the last slash removes the size, which already stands above the group:
    // memcpy/4KiB is printed as memcpy. Rates are in bytes per second, so 12.5e9 reads 12.50 GB/s.
    std::printf("  %-32s %7.2f GB/s", name.substr(0, name.rfind('/')).c_str(), own / 1e9);
    for (const auto& peer : peers) {
      if (const double other = rate(peer); other > 0) {
        // Above 1 the figure is faster than its peer: 6 GB/s beside 12 GB/s prints 0.50x.
        std::printf("  %6.2fx %s", own / other, peer.substr(0, peer.rfind('/')).c_str());
      }
    }
    std::printf("\n");
  };
  for (const auto& size : sizes) {
    const std::string at = std::string("/") + size.label;
    std::printf("\n%s\n", size.label);
    line("memcpy" + at, {});
    line("aes-128-ctr" + at, {"memcpy" + at});
    line("layer composition" + at, {"aes-128-ctr" + at});
    // These names are put together again just as main registers them, kernel name and size
    // included. A name changed in one place only would silently drop its line from the table.
    for (const auto* kernels : gongjv::detail::runnable_kernels()) {
      const std::string path = std::string(" ") + kernels->name;
      for (const char* which : {"encryptFiveTimes", "decryptFiveTimes", "seal and open in place"}) {
        line(which + path + at, {"aes-128-ctr" + at, "layer composition" + at, "memcpy" + at});
      }
      // Above 1.00x the view is the faster; the time ratio is the inverse.
      for (const std::string which : {"encryptFiveTimes", "decryptFiveTimes"}) {
        line(which + " string_view" + path + at, {which + path + at});
      }
    }
    line("sodium_bin2hex" + at, {});
    line("sodium_hex2bin" + at, {});
    for (const auto* kernels : gongjv::detail::runnable_kernels()) {
      const std::string path = std::string(" ") + kernels->name;
      line("toHex" + path + at, {"sodium_bin2hex" + at});
      line("fromHex" + path + at, {"sodium_hex2bin" + at});
    }
  }
}

}  // namespace

// Registers every benchmark for each size and, where kernels matter, for each set this CPU can
// run, then runs them and prints the ratios. The names given here are the keys print_ratios looks
// up.
int main(int argc, char** argv) {
  // libsodium has to be initialised before its other functions are used; a negative result means
  // that failed, while 1 means it was done already.
  if (sodium_init() < 0) return 1;
  for (const auto& size : sizes) {
    const std::string at = std::string("/") + size.label;
    const std::size_t bytes = size.bytes;
    benchmark::RegisterBenchmark(("memcpy" + at).c_str(), memcpy_bench, bytes);
    benchmark::RegisterBenchmark(("aes-128-ctr" + at).c_str(), aes_ctr_bench, bytes);
    benchmark::RegisterBenchmark(("layer composition" + at).c_str(), layers_bench, bytes);
    benchmark::RegisterBenchmark(("sodium_bin2hex" + at).c_str(), sodium_bin2hex_bench, bytes);
    benchmark::RegisterBenchmark(("sodium_hex2bin" + at).c_str(), sodium_hex2bin_bench, bytes);
    for (const auto* kernels : gongjv::detail::runnable_kernels()) {
      const std::string path = std::string(" ") + kernels->name;
      benchmark::RegisterBenchmark(("encryptFiveTimes" + path + at).c_str(), encrypt_bench, kernels,
                                   bytes, argument::string);
      benchmark::RegisterBenchmark(("encryptFiveTimes string_view" + path + at).c_str(),
                                   encrypt_bench, kernels, bytes, argument::view);
      benchmark::RegisterBenchmark(("decryptFiveTimes" + path + at).c_str(), decrypt_bench, kernels,
                                   bytes, argument::string);
      benchmark::RegisterBenchmark(("decryptFiveTimes string_view" + path + at).c_str(),
                                   decrypt_bench, kernels, bytes, argument::view);
      benchmark::RegisterBenchmark(("seal and open in place" + path + at).c_str(), in_place_bench,
                                   kernels, bytes);
      benchmark::RegisterBenchmark(("toHex" + path + at).c_str(), to_hex_bench, kernels, bytes);
      benchmark::RegisterBenchmark(("fromHex" + path + at).c_str(), from_hex_bench, kernels, bytes);
    }
  }
  // Takes the library's own options, such as a filter, from the command line; they have to be read
  // before the run starts.
  benchmark::Initialize(&argc, argv);
  rate_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nGB/s and ratios, one core, in one run:\n");
  // The table has to wait until the run is over, since the reporter's rates are read here.
  print_ratios(reporter.rates);
  benchmark::Shutdown();
}
