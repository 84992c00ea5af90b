// The jami file functions called on the files of a scratch folder, with what they printed.
#pragma once

#include <gtest/gtest.h>

#include <gongjv>
#include <string>
#include <string_view>

#include "support/scratch_folder.h"

namespace gongjv::testing {

struct printed_result {
  bool result = false;
  std::string standard_output;
  std::string standard_error;
};

// Captures the descriptors themselves, so that nothing written by any route escapes the check.
template <typename Call>
printed_result printed(Call call) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  bool result = call();
  std::string error = ::testing::internal::GetCapturedStderr();
  return {result, ::testing::internal::GetCapturedStdout(), error};
}

class file_functions : public ::testing::Test {
 protected:
  printed_result encrypt(std::string_view input, std::string_view output) {
    return printed([&] { return jami::encryptFile(folder.path(input), folder.path(output)); });
  }
  printed_result decrypt(std::string_view input, std::string_view output) {
    return printed([&] { return jami::decryptFile(folder.path(input), folder.path(output)); });
  }
  printed_result validate(std::string_view name) {
    return printed([&] { return jami::isEncryptedFileValid(folder.path(name)); });
  }

  scratch_folder folder;
};

}  // namespace gongjv::testing
