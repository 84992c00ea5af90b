// The jami file functions called on the files of a scratch folder, with what they printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <gongjv>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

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
  std::string path(std::string_view name) const { return folder.at(std::string(name)); }
  void write(std::string_view name, const std::string& bytes) const {
    temp_folder::write_file(path(name), bytes);
  }
  std::string read(std::string_view name) const { return temp_folder::read_file(path(name)); }
  bool exists(std::string_view name) const { return std::filesystem::exists(path(name)); }

  printed_result encrypt(std::string_view input, std::string_view output) {
    return printed([&] { return jami::encryptFile(path(input), path(output)); });
  }
  printed_result decrypt(std::string_view input, std::string_view output) {
    return printed([&] { return jami::decryptFile(path(input), path(output)); });
  }
  printed_result validate(std::string_view name) {
    return printed([&] { return jami::isEncryptedFileValid(path(name)); });
  }

  temp_folder folder;
};

}  // namespace gongjv::testing
