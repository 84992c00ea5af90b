// SHA-256, from libgcrypt on every platform: the checksums of a tree's manifest, which
// sha256sum checks, must come from a maintained implementation.
#pragma once

#include <array>
#include <cstddef>

struct gcry_md_handle;

namespace gongjv::platform {

// One hash at a time; one object per thread. Throws std::bad_alloc when libgcrypt has no memory
// for it.
class sha256 {
 public:
  sha256();
  ~sha256();
  sha256(const sha256&) = delete;
  sha256& operator=(const sha256&) = delete;

  void update(const char* data, std::size_t size);
  // The digest of everything given since construction or the last finish, which starts over.
  std::array<unsigned char, 32> finish();

 private:
  gcry_md_handle* handle_;
};

}  // namespace gongjv::platform
