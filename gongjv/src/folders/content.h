// The content of a tree's files: each file's size and bytes drawn from a key made of the tree's
// seed and the file's path, in integer arithmetic alone, so that every platform gives the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gongjv::folders {

// What a file's size and bytes are drawn from; files of different paths or seeds have different
// keys (up to a chance of 2^-128).
struct file_key {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};
file_key key_of_file(std::uint64_t seed, std::string_view path);

// The file's bytes from offset: size bytes into out. Any offset gives the bytes a fill from 0
// would have there. Code that makes or reads many files takes the key once per file and fills
// in chunks.
void fill_content(const file_key& key, std::uint64_t offset, char* out, std::size_t size);

// How many bytes of data[0, size) equal the file's bytes from offset on, before the first that
// differs (size when none does): the check's compare, generating as it reads.
std::size_t matching_bytes(const file_key& key, std::uint64_t offset, const char* data,
                           std::size_t size);

// The file's size in smallest..largest, log-uniform: each power of two within the range holds
// about as many files as another (0 counts as the first).
std::uint64_t size_of_file(const file_key& key, std::uint64_t smallest, std::uint64_t largest);

}  // namespace gongjv::folders
