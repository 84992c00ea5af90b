// A fixture that runs its tests once on every kernel set this CPU runs (scalar, AVX2,
// AVX-512 ...), so that each path is checked on this machine whichever one would be chosen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "jami/kernels/kernels.h"

namespace gongjv::testing {

class every_path : public ::testing::TestWithParam<const detail::cipher_kernels*> {
 protected:
  void SetUp() override { detail::use_kernels(*GetParam()); }
  void TearDown() override { detail::use_kernels(*detail::runnable_kernels().back()); }
};

inline std::string path_name(const ::testing::TestParamInfo<const detail::cipher_kernels*>& info) {
  std::string name = info.param->name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

}  // namespace gongjv::testing

#define GONGJV_ON_EVERY_PATH(fixture)                                                        \
  INSTANTIATE_TEST_SUITE_P(paths, fixture,                                                   \
                           ::testing::ValuesIn(::gongjv::detail::runnable_kernels().begin(), \
                                               ::gongjv::detail::runnable_kernels().end()),  \
                           ::gongjv::testing::path_name)
