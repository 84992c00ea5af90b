// The content of a tree's files: fixed bytes for fixed inputs on every platform, any offset,
// no two files alike, sizes spread over the orders of magnitude.
#include "folders/content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gongjv>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "folders/content_kernels.h"
#include "support/temp_folder.h"

namespace gongjv::folders {
namespace {

std::string content(const file_key& key, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  fill_content(key, offset, bytes.data(), size);
  return bytes;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// Fixed here so that every build (Windows, aarch64) must give these very bytes: the same
// options make the same tree everywhere, and a copy made anywhere checks against it.
TEST(Content, IsTheSameOnEveryBuild) {
  struct {
    unsigned long long seed;
    std::string path;
    unsigned long long offset;
    const char* first_bytes;
  } const cases[] = {
      {default_tree_seed, "w1/f1", 0, "348df954ae9e2a39809bcc0c6dd6cf45"},
      {default_tree_seed, "w1/f1", 13, "d6cf45225c14b8bdf233e4045332f974"},
      {default_tree_seed, "w1/f2", 0, "072e7c2eb6fc43d384917096b7da9378"},
      {1, "w1/f1", 0, "0e5c50934fca542cbf1a2e4ce483f7c0"},
      {0, "", 0, "2757b0b279a5996e53250e38c74939bb"},
      {default_tree_seed, "outw12/w3/f7", 1ULL << 40, "157745f1535de41d3f2fda46c71349a6"},
      {default_tree_seed, "w1/f1", std::numeric_limits<unsigned long long>::max() - 3, "f3bb80cc"},
  };
  for (const auto& c : cases) {
    // The last bytes a 64-bit offset reaches, where the case asks for them.
    const auto to_end = std::numeric_limits<unsigned long long>::max() - c.offset;
    const std::size_t size = to_end < 16 ? to_end + 1 : 16;
    std::string bytes(size, '\0');
    tree_file_content(c.seed, c.path, c.offset, bytes.data(), size);
    EXPECT_EQ(hex(bytes), c.first_bytes) << c.seed << " " << c.path << " at " << c.offset;
  }
}

TEST(Content, AnyOffsetAndSizeGiveTheBytesOfOneFillFromTheStart) {
  const file_key key = key_of_file(default_tree_seed, "w2/w1/f3");
  const std::string whole = content(key, 0, 4096);
  for (std::uint64_t offset = 0; offset < 40; ++offset) {
    for (const std::size_t size : {0, 1, 2, 7, 8, 9, 15, 16, 17, 63, 100, 1000}) {
      ASSERT_EQ(content(key, offset, size), whole.substr(offset, size))
          << "offset " << offset << " size " << size;
    }
  }
  EXPECT_EQ(content(key, 2049, 2047), whole.substr(2049));
}

// Each instruction set's loops against the words' definition, over lengths that end inside a
// vector step and at every word of one, from offsets that are not a step's multiple.
TEST(Content, EveryKernelSetGivesTheWordsOfTheDefinition) {
  const file_key key = key_of_file(default_tree_seed, "w3/f9");
  for (const content_kernels* kernels : runnable_content_kernels()) {
    for (const std::uint64_t index : {0ull, 3ull, 1ull << 61, ~0ull - 20}) {
      for (const std::size_t words : {0, 1, 4, 5, 6, 9, 10, 11, 64, 1027}) {
        std::string bytes(8 * words, '\0');
        kernels->fill(key, index, bytes.data(), words);
        std::string expected;
        for (std::size_t i = 0; i < words; ++i) {
          const std::uint64_t word = content_word(key, index + i);
          for (int b = 0; b < 8; ++b) expected += static_cast<char>(word >> (8 * b));
        }
        ASSERT_EQ(hex(bytes), hex(expected))
            << kernels->name << " at word " << index << ", " << words << " words";
        EXPECT_EQ(kernels->matching(key, index, bytes.data(), words), words)
            << kernels->name << " at word " << index << ", " << words << " words";
      }
    }
  }
}

// The compare finds the first byte that differs wherever it lies: in a word cut by the offset,
// in a vector's lanes or the word beside them, in the last word cut by the end; and only it.
TEST(Content, MatchingBytesStopsAtTheFirstThatDiffers) {
  const file_key key = key_of_file(default_tree_seed, "w1/w2/f3");
  for (const content_kernels* kernels : runnable_content_kernels()) {
    for (const std::uint64_t offset : {0, 3, 8, 4093}) {
      const std::size_t size = 1000;
      const std::string right = content(key, offset, size);
      EXPECT_EQ(matching_bytes(key, offset, right.data(), size), size) << offset;
      for (const std::size_t wrong :
           {std::size_t{0}, std::size_t{4}, std::size_t{5}, std::size_t{39}, std::size_t{40},
            std::size_t{517}, std::size_t{998}, size - 1}) {
        for (const std::size_t also_wrong : {wrong, size - 1}) {
          std::string found = right;
          found[wrong] = static_cast<char>(found[wrong] ^ 0x10);
          found[also_wrong] = static_cast<char>(found[also_wrong] ^ 0x01);
          EXPECT_EQ(matching_bytes(key, offset, found.data(), size), wrong)
              << "offset " << offset << ", byte " << wrong << " changed";
          // Through this set's loop alone, from the word that holds the first changed byte.
          const std::size_t head = (8 - offset % 8) % 8;
          if (wrong < head) continue;
          const std::size_t words = (size - head) / 8;
          EXPECT_EQ(kernels->matching(key, (offset + head) / 8, found.data() + head, words),
                    std::min((wrong - head) / 8, words))
              << kernels->name << ", offset " << offset << ", byte " << wrong << " changed";
        }
      }
    }
  }
}

// A copy or backup tool must find nothing to share between two files: not the same bytes, and
// not the same bytes shifted (which a block-level dedupe at some other alignment would find).
TEST(Content, NoTwoFilesHoldTheSameBytesAtAnyShift) {
  struct {
    std::uint64_t seed;
    std::string path;
  } const files[] = {
      {default_tree_seed, "w1/f1"},
      {default_tree_seed, "w1/f2"},
      {default_tree_seed, "w2/f1"},
      {default_tree_seed, "w1/f10"},
      {default_tree_seed, "w10/f1"},
      {default_tree_seed, "w1/f1/"},
      {default_tree_seed, ""},
      {default_tree_seed, std::string("w1/f1\0", 6)},
      {default_tree_seed, "w1/w1/w1/w1/w1/f1"},
      {default_tree_seed + 1, "w1/f1"},
      {0, "w1/f1"},
      {0, ""},
  };
  std::vector<std::string> contents;
  for (const auto& file : files)
    contents.push_back(content(key_of_file(file.seed, file.path), 0, 65536));
  for (std::size_t a = 0; a < contents.size(); ++a) {
    for (std::size_t b = 0; b < contents.size(); ++b) {
      if (a == b) continue;
      // 12 bytes of a's start, anywhere in b.
      EXPECT_EQ(contents[b].find(contents[a].substr(0, 12)), std::string::npos)
          << files[a].path << " (seed " << files[a].seed << ") in " << files[b].path << " (seed "
          << files[b].seed << ")";
    }
  }
}

TEST(Content, SizesLieInTheirRangeSpreadOverThePowersOfTwo) {
  constexpr auto most = std::numeric_limits<std::uint64_t>::max();
  struct {
    std::uint64_t smallest, largest;
  } const ranges[] = {{0, 0},
                      {4096, 4096},
                      {7, 3},
                      {0, 1},
                      {1, 2},
                      {0, 1 << 20},
                      {1000, 1001},
                      {1, 1ULL << 40},
                      {0, most},
                      {most - 1, most},
                      {4096, 1ULL << 30}};
  for (const auto& range : ranges) {
    std::map<int, int> per_power;  // by bit width, 0 for size 0
    std::uint64_t seen_least = most, seen_most = 0;
    constexpr int draws = 20000;
    for (int i = 0; i < draws; ++i) {
      const std::uint64_t size =
          size_of_file(key_of_file(i, "w1/f1"), range.smallest, range.largest);
      seen_least = std::min(seen_least, size);
      seen_most = std::max(seen_most, size);
      ++per_power[std::bit_width(size)];
    }
    if (range.largest <= range.smallest) {
      EXPECT_EQ(seen_least, range.smallest) << range.smallest << ".." << range.largest;
      EXPECT_EQ(seen_most, range.smallest) << range.smallest << ".." << range.largest;
      continue;
    }
    EXPECT_GE(seen_least, range.smallest) << range.smallest << ".." << range.largest;
    EXPECT_LE(seen_most, range.largest) << range.smallest << ".." << range.largest;
    // Both ends are reached when the range is narrow; over many powers of two, each power
    // wholly inside the range holds about its share.
    if (range.largest - range.smallest < 4) {
      EXPECT_EQ(seen_least, range.smallest);
      EXPECT_EQ(seen_most, range.largest);
      continue;
    }
    const int first_whole = std::bit_width(range.smallest) + 1;
    const int last_whole = std::bit_width(range.largest) - 1;
    // The draw is uniform in log2(size + 1) over [log2(smallest + 1), log2(largest + 2)).
    const double span =
        std::log2(double(range.largest) + 2) - std::log2(double(range.smallest) + 1);
    for (int width = first_whole; width <= last_whole; ++width) {
      // Sizes of this bit width: 2^(width-1) .. 2^width - 1.
      const double expected =
          draws / span *
          (std::log2(std::ldexp(1, width) + 1) - std::log2(std::ldexp(1, width - 1) + 1));
      EXPECT_NEAR(per_power[width], expected, expected * 0.15 + 30)
          << "sizes of bit width " << width << " in " << range.smallest << ".." << range.largest;
    }
  }
}

TEST(Content, TheSizesOfOneTreeDifferAndFollowItsSeed) {
  tree_files files;
  files.largest = 1 << 20;
  tree_files other_seed = files;
  other_seed.seed = 2;
  std::map<unsigned long long, int> sizes;
  int same_in_both = 0;
  for (int i = 1; i <= 200; ++i) {
    const std::string path = "w1/f" + std::to_string(i);
    ++sizes[tree_file_size(files, path)];
    same_in_both += tree_file_size(files, path) == tree_file_size(other_seed, path);
  }
  EXPECT_GT(sizes.size(), 150u);
  EXPECT_LT(same_in_both, 10);
}

#ifndef _WIN32
// A copy tool that compresses gains nothing: gzip and zstd at their best keep 99% of a file.
TEST(Content, DoesNotCompress) {
  testing::temp_folder temp;
  const std::string file = temp.at("f1");
  std::ofstream(file, std::ios::binary)
      << content(key_of_file(default_tree_seed, "w1/f1"), 0, 1 << 20);
  for (const std::string compress : {"gzip -9", "zstd -19 -q"}) {
    const std::string packed = temp.at("packed");
    ASSERT_EQ(std::system((compress + " -c '" + file + "' >'" + packed + "'").c_str()), 0)
        << compress;
    EXPECT_GT(std::filesystem::file_size(packed), (1u << 20) * 99 / 100) << compress;
  }
}
#endif

}  // namespace
}  // namespace gongjv::folders
