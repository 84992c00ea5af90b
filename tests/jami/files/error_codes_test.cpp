// The file functions for code that handles errors itself: each failure as the library's code
// with the system's beside it, and nothing printed anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <gongjv>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "jami/files/file_functions.h"

namespace gongjv::testing {
namespace {

enum class direction { encrypt, decrypt };

struct error_case {
  const char* name;
  direction way;
  std::string input;   // a name in the scratch folder, or a path starting with '/'
  std::string output;  // likewise
  file_error error;
  std::error_code system;  // cleared where no system call failed
};
void PrintTo(const error_case& c, std::ostream* out) {
  *out << c.name;
}

// The scratch folder holds plain (some bytes), empty (none) and plain.enc (plain's envelope).
class error_codes : public file_functions, public ::testing::WithParamInterface<error_case> {
 protected:
  void SetUp() override {
    write("plain", "some bytes");
    write("empty", "");
    ASSERT_TRUE(jami::encryptFile(path("plain"), path("plain.enc")));
  }
  std::string where(const std::string& name) const {
    return name.starts_with('/') ? name : path(name);
  }
};

std::error_code system(std::errc reason) {
  return std::make_error_code(reason);
}

TEST_P(error_codes, give_the_step_and_the_systems_reason_and_print_nothing) {
  const auto& c = GetParam();
  std::error_code error = make_error_code(file_error::out_of_memory);
  std::error_code system_error = system(std::errc::interrupted);
  auto call = printed([&] {
    return c.way == direction::encrypt
               ? jami::encryptFile(where(c.input), where(c.output), error, system_error)
               : jami::decryptFile(where(c.input), where(c.output), error, system_error);
  });
  EXPECT_FALSE(call.result);
  EXPECT_EQ(call.standard_output + call.standard_error, "");
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(error.category(), file_error_category());
  EXPECT_FALSE(error.message().empty());
#ifndef _WIN32  // Windows gives its own codes, in its own category
  EXPECT_EQ(system_error.default_error_condition(), c.system.default_error_condition());
#endif

  std::error_code alone;
  auto call_alone = printed([&] {
    return c.way == direction::encrypt ? jami::encryptFile(where(c.input), where(c.output), alone)
                                       : jami::decryptFile(where(c.input), where(c.output), alone);
  });
  EXPECT_FALSE(call_alone.result);
  EXPECT_EQ(call_alone.standard_output + call_alone.standard_error, "");
  EXPECT_EQ(alone, c.error);
}

std::vector<error_case> every_step() {
  std::vector<error_case> cases = {
      {"missing input", direction::encrypt, "missing", "out", file_error::cannot_open_input,
       system(std::errc::no_such_file_or_directory)},
      {"empty input", direction::decrypt, "empty", "out", file_error::input_empty, {}},
      {"input not an envelope",
       direction::decrypt,
       "plain",
       "out",
       file_error::not_an_envelope,
       {}},
      {"output in a missing folder", direction::decrypt, "plain.enc", "none/out",
       file_error::cannot_open_output, system(std::errc::no_such_file_or_directory)},
  };
#ifdef __linux__
  cases.push_back({"input that fails while read", direction::encrypt, "/proc/self/mem", "out",
                   file_error::cannot_read_input, system(std::errc::io_error)});
  cases.push_back({"full device as output", direction::encrypt, "plain", "/dev/full",
                   file_error::cannot_write_output, system(std::errc::no_space_on_device)});
  // sysfs tells a page's size for a file of a few bytes: its end comes before the size told,
  // as a file's does when it is cut short under the read.
  if (const char* told_more = "/sys/devices/system/cpu/online";
      std::filesystem::exists(told_more)) {
    cases.push_back({"input that ends before its size",
                     direction::encrypt,
                     told_more,
                     "out",
                     file_error::input_changed,
                     {}});
  }
#endif
  // Out of memory is in posix_files_test, with the file too large to hold.
  return cases;
}

INSTANTIATE_TEST_SUITE_P(every_step, error_codes, ::testing::ValuesIn(every_step()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

TEST_F(file_functions, a_success_clears_both_codes_and_prints_nothing) {
  write("plain", "some bytes");
  std::error_code error = make_error_code(file_error::input_empty);
  std::error_code system_error = std::make_error_code(std::errc::io_error);
  auto call = printed([&] {
    return jami::encryptFile(path("plain"), path("plain.enc"), error, system_error) &&
           jami::decryptFile(path("plain.enc"), path("back"), error, system_error);
  });
  EXPECT_TRUE(call.result);
  EXPECT_EQ(call.standard_output + call.standard_error, "");
  EXPECT_FALSE(error);
  EXPECT_FALSE(system_error);
  EXPECT_EQ(read("back"), "some bytes");
}

}  // namespace
}  // namespace gongjv::testing
