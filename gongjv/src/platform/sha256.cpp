#include "platform/sha256.h"

#include <gcrypt.h>

#include <cstring>
#include <mutex>
#include <new>

namespace gongjv::platform {

namespace {

// libgcrypt must be initialised once before any other call. A program that initialised it
// itself keeps its own settings; otherwise no secure memory is needed, since a digest of
// generated content is no secret.
void initialise_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return;
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

}  // namespace

sha256::sha256() : handle_(nullptr) {
  initialise_once();
  if (gcry_md_open(&handle_, GCRY_MD_SHA256, 0) != 0) throw std::bad_alloc();
}

sha256::~sha256() {
  gcry_md_close(handle_);
}

void sha256::update(const char* data, std::size_t size) {
  gcry_md_write(handle_, data, size);
}

std::array<unsigned char, 32> sha256::finish() {
  std::array<unsigned char, 32> digest;
  std::memcpy(digest.data(), gcry_md_read(handle_, GCRY_MD_SHA256), digest.size());
  gcry_md_reset(handle_);
  return digest;
}

}  // namespace gongjv::platform
