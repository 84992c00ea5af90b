// The jami file functions called on the files of a scratch folder, with what they printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <gongjv>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>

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

// text as a regular expression that matches exactly it.
inline std::string literally(std::string_view text) {
  return std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Whether line is text, path, ": " and the system's words for reason, as one line: strerror's
// on POSIX. Windows words its reasons itself, and there any reason of one line passes.
inline ::testing::AssertionResult is_report(const std::string& line, std::string_view text,
                                            const std::string& path, std::errc reason) {
  const std::string words = std::make_error_code(reason).message();
#ifdef _WIN32
  const std::string reason_pattern = "[^\n]+";
#else
  const std::string reason_pattern = literally(words);
#endif
  if (std::regex_match(
          line, std::regex(literally(std::string(text) + path + ": ") + reason_pattern + "\n"))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "the line is \"" << line << "\", not " << text << path << ": " << words;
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
