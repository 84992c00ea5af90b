// Locales a test run makes with localedef, for the character sets a system seldom has ready:
// made once for every test program of the build into its locales/ folder, found through
// LOCPATH by the name LANG gives them.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace gongjv::testing {

inline const std::filesystem::path made_locales =
    std::filesystem::path(GONGJV_BINARY_DIR) / "locales";

// The locales made, by the name LANG gives them, and their sources.
struct made_locale {
  const char* name;
  const char* source;
  const char* character_set;
};
inline constexpr made_locale locales_to_make[] = {{"zh_CN.GB18030", "zh_CN", "GB18030"},
                                                  {"en_US.ISO-8859-1", "en_US", "ISO-8859-1"}};

// Under a lock, so that runs side by side wait for the first, and in a folder of their own moved
// into place whole, so that none is half made.
inline void make_locales() {
  namespace fs = std::filesystem;
  const int lock = open((made_locales.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  flock(lock, LOCK_EX);
  if (!fs::exists(made_locales)) {
    const fs::path making = made_locales.string() + ".making";
    fs::remove_all(making);
    fs::create_directories(making);
    for (const made_locale& locale : locales_to_make) {
      const std::string command = std::string("localedef -c -i ") + locale.source + " -f " +
                                  locale.character_set + " '" + (making / locale.name).string() +
                                  "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
      EXPECT_TRUE(fs::exists(making / locale.name / "LC_CTYPE"))
          << "localedef could not make " << locale.name << " (Debian package locales)";
    }
    if (!::testing::Test::HasFailure()) fs::rename(making, made_locales);
  }
  close(lock);
}

}  // namespace gongjv::testing
