// What the jami command's verify tells beyond isEncryptedFileValid's yes or no: whether a file
// that is not intact could be read at all.
#pragma once

#include <string>

namespace gongjv::detail {

enum class file_verdict {
  intact,      // read whole, and holds an envelope that decrypts to a non-empty text
  not_intact,  // read whole, and does not
  unreadable,  // missing, a folder, not readable, or too large for memory
};

struct file_verification {
  file_verdict verdict = file_verdict::unreadable;
  std::string reason;  // for unreadable: why, in the system's words
};

// Silent: writes nothing anywhere.
file_verification verify_encrypted_file(const std::string& path);

}  // namespace gongjv::detail
