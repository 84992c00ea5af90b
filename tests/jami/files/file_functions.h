// The jami file functions called on the files of a scratch folder, with what they printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <gongjv>
#include <string>
#include <string_view>
#include <system_error>

#include "jami/file_verification.h"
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

// Whether words are the system's words for reason: strerror's on POSIX. Windows words its
// reasons itself, and there any words on one line pass.
inline bool is_reason(const std::string& words, std::errc reason) {
#ifdef _WIN32
  static_cast<void>(reason);
  return !words.empty() && words.find('\n') == std::string::npos;
#else
  return words == std::make_error_code(reason).message();
#endif
}

// Whether line is text, path, ": " and the system's words for reason, as one line.
inline ::testing::AssertionResult is_report(const std::string& line, std::string_view text,
                                            const std::string& path, std::errc reason) {
  const std::string start = std::string(text) + path + ": ";
  if (line.size() > start.size() && line.starts_with(start) && line.ends_with('\n') &&
      is_reason(line.substr(start.size(), line.size() - start.size() - 1), reason)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the line is \"" << line << "\", not " << start
                                       << std::make_error_code(reason).message();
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
  // The verification of the file, which must print nothing.
  detail::file_verification printed_verification(std::string_view name) {
    detail::file_verification verification;
    auto silent = printed([&] {
      verification = detail::verify_encrypted_file(path(name));
      return true;
    });
    EXPECT_EQ(silent.standard_output + silent.standard_error, "") << name;
    return verification;
  }

  temp_folder folder;
};

}  // namespace gongjv::testing
