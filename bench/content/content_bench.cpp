// The content of tree files beside memcpy, on the 64 KiB chunks the walk fills and on 64 MiB
// (beyond the caches: the speed of memory), by each instruction set this CPU runs; the check's
// compare of read bytes with the content as it generates them, beside memcmp; and the SHA-256
// a manifest adds. After the runs it prints each figure as a ratio to memcpy of the same size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <gongjv>
#include <map>
#include <string>
#include <vector>

#include "folders/content.h"
#include "folders/content_kernels.h"
#include "platform/sha256.h"
#include "support/rate_reporter.h"

namespace {

// The label is both the suffix of each benchmark's name and the first column of the final table. A
// size must be a multiple of 64 KiB, since fill_and_hash_bench works in whole chunks of that size.
struct size_case {
  const char* label;
  std::size_t bytes;
};
const size_case sizes[] = {{"64KiB", 64 << 10}, {"64MiB", 64 << 20}};

// Called after the timed loop, when iterations() holds the full count: 1,000 runs over 64 KiB give
// 65,536,000 bytes, which the library divides by the measured time to get a rate.
void count_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void memcpy_bench(benchmark::State& state, std::size_t size) {
  const std::vector<char> in(size, 'x');
  // The vector writes zeros to its whole buffer here, so the first touch of its pages falls
  // outside the timing.
  std::vector<char> out(size);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), size);
    // Nothing reads the copy, so without these two calls the compiler could drop the memcpy as
    // having no effect.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_bytes(state, size);
}

void fill_bench(benchmark::State& state, std::size_t size) {
  const auto key = gongjv::folders::key_of_file(gongjv::default_tree_seed, "w1/w2/f3");
  std::vector<char> out(size);
  std::uint64_t offset = 0;
  for (auto _ : state) {
    gongjv::folders::fill_content(key, offset, out.data(), size);
    // Each iteration goes on where the last one ended, as in one long file, while
    // kernel_fill_bench starts from 0 every time.
    offset += size;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_bytes(state, size);
}

void kernel_fill_bench(benchmark::State& state, const gongjv::folders::content_kernels* kernels,
                       std::size_t size) {
  const auto key = gongjv::folders::key_of_file(gongjv::default_tree_seed, "w1/w2/f3");
  std::vector<char> out(size);
  for (auto _ : state) {
    // The length is passed in units of 8 bytes: 65,536 / 8 = 8,192 for the small size.
    kernels->fill(key, 0, out.data(), size / 8);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_bytes(state, size);
}

void memcmp_bench(benchmark::State& state, std::size_t size) {
  // The two buffers are equal, so memcmp finds no early difference and has to compare them to the
  // end.
  const std::vector<char> a(size, 'x'), b(size, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), size));
  count_bytes(state, size);
}

void matching_bench(benchmark::State& state, std::size_t size) {
  const auto key = gongjv::folders::key_of_file(gongjv::default_tree_seed, "w1/w2/f3");
  std::vector<char> found(size);
  // Filled before the timing with the same key and offset that the loop checks, so the content
  // matches over the whole size.
  gongjv::folders::fill_content(key, 0, found.data(), size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gongjv::folders::matching_bytes(key, 0, found.data(), size));
  }
  count_bytes(state, size);
}

void fill_and_hash_bench(benchmark::State& state, std::size_t size) {
  const auto key = gongjv::folders::key_of_file(gongjv::default_tree_seed, "w1/w2/f3");
  std::vector<char> out(64 << 10);
  gongjv::platform::sha256 hash;
  for (auto _ : state) {
    // Generates and hashes one chunk at a time in the same small buffer, so 64 MiB takes 1,024
    // passes and never needs a buffer of that size.
    for (std::size_t at = 0; at < size; at += out.size()) {
      gongjv::folders::fill_content(key, at, out.data(), out.size());
      hash.update(out.data(), out.size());
    }
    benchmark::DoNotOptimize(hash.finish());
  }
  count_bytes(state, size);
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& size : sizes) {
    // The names built here, such as "memcpy/64KiB", are the keys by which the rates are looked up
    // after the runs, so a name changed here must change in the table below too.
    const std::string at = std::string("/") + size.label;
    benchmark::RegisterBenchmark(("memcpy" + at).c_str(), memcpy_bench, size.bytes);
    benchmark::RegisterBenchmark(("fill_content" + at).c_str(), fill_bench, size.bytes);
    for (const auto* kernels : gongjv::folders::runnable_content_kernels()) {
      benchmark::RegisterBenchmark((std::string("fill, ") + kernels->name + at).c_str(),
                                   kernel_fill_bench, kernels, size.bytes);
    }
    benchmark::RegisterBenchmark(("memcmp" + at).c_str(), memcmp_bench, size.bytes);
    benchmark::RegisterBenchmark(("matching_bytes" + at).c_str(), matching_bench, size.bytes);
    benchmark::RegisterBenchmark(("fill_content + SHA-256" + at).c_str(), fill_and_hash_bench,
                                 size.bytes);
  }
  benchmark::Initialize(&argc, argv);
  rate_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nGB/s and ratios to memcpy, one core, in one run (goal: fill_content at least "
      "0.5x):\n");
  for (const auto& size : sizes) {
    const std::string at = std::string("/") + size.label;
    // The rate all others of this size are divided by; memcpy's own row therefore reads 1.00x.
    const double copy = reporter.rates["memcpy" + at];
    std::vector<std::string> names{"memcpy", "fill_content"};
    for (const auto* kernels : gongjv::folders::runnable_content_kernels())
      names.push_back(std::string("fill, ") + kernels->name);
    names.insert(names.end(), {"memcmp", "matching_bytes", "fill_content + SHA-256"});
    for (const auto& name : names) {
      const double rate = reporter.rates[name + at];
      // Rates are in bytes a second and GB is 10^9 bytes: 10e9 beside a memcpy of 20e9 prints
      // 10.00 GB/s and 0.50x. Without a memcpy rate above 0 the ratio prints as 0.00x instead of
      // dividing by zero.
      std::printf("  %-7s %-24s %7.2f GB/s  %5.2fx memcpy\n", size.label, name.c_str(), rate / 1e9,
                  copy > 0 ? rate / copy : 0.0);
    }
  }
  benchmark::Shutdown();
}
